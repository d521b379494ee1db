#pragma once
// The two dialogs of the wallpaper store's administration: the destination picker (a row per
// category with its first picture, count and whether it can be chosen, then a row that leads to a
// new category) and the new category's name, which takes only letters, digits, "_", "-" and
// spaces, 48 at most.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/widget.h>

#include "platform/async/task.h"

namespace vantrel {

inline constexpr const char* kNewWallpaperCategoryChoice = "__new__";

struct WallpaperCategoryPickItem {
  std::string id;
  std::string name;
  std::optional<std::string> thumbPath;  // a local picture of its first image
  bool enabled = true;
  std::string subtitle;
};

// "Empty", "1 wallpaper", "n wallpapers".
std::string wallpaperCategoryCountText(std::size_t n, bool hungarian);
// What the name field keeps of a text: the allowed characters, at most 48 of them.
std::string filterWallpaperCategoryName(const std::string& text);

// The chosen id, "__new__", or none when cancelled.
platform::Task<std::optional<std::string>> showWallpaperCategoryPicker(Gtk::Widget* context,
                                                                       std::vector<WallpaperCategoryPickItem> items,
                                                                       std::string title, std::string subtitle);
// The trimmed name, or none when cancelled; a blank name keeps the dialog open.
platform::Task<std::optional<std::string>> showWallpaperCategoryNameDialog(Gtk::Widget* context);

}  // namespace vantrel
