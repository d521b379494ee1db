#pragma once
// The administrators' page for the server's wallpaper store: the catalog by category, tiles an
// administrator selects (a tap), and moving the selection to another category or deleting it from
// the store for everyone. Anyone else sees a dash; the server refuses them as well.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include "application/core/appearance/wallpaper_catalog.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class WallpaperStoreTile;

class AdminWallpapersScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "AdminWallpapersScreen";
  AdminWallpapersScreen();

  // "dash", "loading", "failed", "empty" or "grid".
  std::string shownView() const { return body_.get_visible_child_name(); }
  std::string titleText() const { return title_.get_text(); }
  std::vector<std::string> selection() const { return selection_; }
  WallpaperStoreTile* tile(const std::string& imageId) const;
  Gtk::Button& moveButton() { return move_; }
  Gtk::Button& deleteButton() { return delete_; }
  Gtk::Button& cancelButton() { return cancel_; }
  bool busy() const { return busy_; }

 private:
  void render();
  void rebuild(const ChatBackgroundCatalog& catalog);
  void toggle(const std::string& id);
  void syncBar();
  platform::Task<void> moveSelected();
  platform::Task<void> deleteSelected();

  platform::state::WatchScope scope_;
  bool hungarian_;
  Gtk::Label title_;
  Gtk::Button cancel_, move_, delete_;
  Gtk::Stack body_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 12};
  std::map<std::string, WallpaperStoreTile*> tiles_;
  std::vector<std::string> selection_;
  bool busy_ = false;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
