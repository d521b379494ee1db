#pragma once
// The administrators' page for the server's wallpaper store: the catalog by category; new
// categories and uploads of picture files from the disk into one; selecting pictures (Select, a
// tap or a long press) to move them to another category or delete them from the store for
// everyone, or one at a time with each tile's own buttons; pulling reloads the catalog. Anyone
// else sees a dash; the server refuses them as well.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include "application/core/appearance/wallpaper_catalog.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class VantrelRefreshIndicator;
class WallpaperStoreTile;

// Local paths of the picture files an administrator picked (none when cancelled). Tests replace
// the desktop's file chooser; none restores it.
using AdminWallpaperFilePicker = std::function<platform::Task<std::vector<std::string>>(Gtk::Widget* context)>;
void setAdminWallpaperFilePickerForTesting(AdminWallpaperFilePicker picker);

class AdminWallpapersScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "AdminWallpapersScreen";
  AdminWallpapersScreen();
  ~AdminWallpapersScreen() override;

  // "dash", "loading", "failed", "empty" or "grid".
  std::string shownView() const;
  std::string titleText() const { return title_.get_text(); }
  std::vector<std::string> selection() const { return selection_; }
  bool selectionMode() const { return selectionMode_; }
  WallpaperStoreTile* tile(const std::string& imageId) const;
  Gtk::Button* tileMoveButton(const std::string& imageId) const;
  Gtk::Button* tileDeleteButton(const std::string& imageId) const;
  Gtk::Button& selectButton() { return select_; }
  Gtk::Button& moveButton() { return move_; }
  Gtk::Button& deleteButton() { return delete_; }
  Gtk::Button& cancelButton() { return cancel_; }
  Gtk::Button& uploadButton() { return upload_; }
  Gtk::Button& newCategoryButton() { return newCategory_; }
  VantrelRefreshIndicator& refreshIndicator() { return *refresh_; }
  bool busy() const { return busy_; }

 private:
  struct TileParts {
    WallpaperStoreTile* tile;
    Gtk::Button* move;
    Gtk::Button* remove;
  };
  void render();
  void rebuild(const ChatBackgroundCatalog& catalog);
  void enterSelect(const std::string& id);
  void toggleSelect(const std::string& id);
  void clearSelection();
  void sync();
  void setBusy(bool on);
  const std::vector<ChatBackgroundCategory>* allCategories() const;
  platform::Task<std::optional<std::string>> postCategory(std::string name);
  platform::Task<std::optional<std::string>> pickDestination(std::string subtitle, std::string title,
                                                             std::set<std::string> excludeIds);
  platform::Task<void> createCategory();
  platform::Task<void> uploadWallpapers();
  platform::Task<void> confirmDelete(std::vector<std::string> ids);
  platform::Task<void> moveIds(std::vector<std::string> ids, std::optional<std::string> fromCategoryId);
  platform::Task<void> reload();

  platform::state::WatchScope scope_;
  bool hungarian_;
  Gtk::Label title_;
  Gtk::Button select_, cancel_, move_, delete_;
  Gtk::Spinner deleteSpinner_;
  Gtk::Box hero_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Button upload_, newCategory_;
  Gtk::Stack body_;
  Gtk::ScrolledWindow scroller_;
  VantrelRefreshIndicator* refresh_ = nullptr;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 12};
  std::map<std::string, TileParts> tiles_;
  std::vector<std::string> selection_;
  bool selectionMode_ = false;
  bool busy_ = false;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
