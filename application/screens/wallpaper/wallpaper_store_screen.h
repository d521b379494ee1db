#pragma once
// The wallpaper store of one conversation: the server's catalog as rows (new images first, then
// one row per category) of tiles that show whether each image is downloaded, downloading, the
// current wallpaper or in the rotation. A tap downloads an image or opens its sheet, which uses it
// alone, adds it to the rotation, or removes the current wallpaper. Everything set here belongs to
// this user and this conversation only.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include "application/core/appearance/wallpaper_catalog.h"
#include "application/core/shell/app_page.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class ChatLookOptionsPanel;
class WallpaperStoreTile;

class WallpaperStoreScreen : public Gtk::Overlay {
 public:
  static constexpr std::string_view kPageType = "WallpaperStoreScreen";
  explicit WallpaperStoreScreen(const AppPage& page);
  ~WallpaperStoreScreen() override;

  // "loading", "failed", "empty" or "rows".
  std::string shownView() const { return view_; }
  // Row titles in order, and the tiles of each image id (an image may show in two rows).
  std::vector<std::string> rowTitles() const;
  std::vector<WallpaperStoreTile*> tilesOf(const std::string& imageId) const;
  bool sheetShown() const { return sheet_.get_reveal_child(); }
  // Its slide has ended (screenshots).
  bool sheetSettled() const { return sheet_.get_reveal_child() == sheet_.get_child_revealed(); }
  std::optional<std::string> sheetImage() const { return sheetImage_; }
  Gtk::Button& useAloneButton() { return useAlone_; }
  Gtk::Button& addToRotationButton() { return addToRotation_; }
  Gtk::Button& removeButton() { return remove_; }
  bool busy() const { return busy_; }
  ChatLookOptionsPanel& lookPanel() { return *look_; }

 private:
  void render();
  void rebuildRows(const ChatBackgroundCatalog& catalog);
  void refreshTiles();
  void tapped(const ChatBackgroundImage& image);
  platform::Task<void> download(ChatBackgroundImage image);
  void openSheet(const ChatBackgroundImage& image);
  void closeSheet();
  platform::Task<void> applyAlone();
  platform::Task<void> addToRotation();
  platform::Task<void> removeWallpaper();
  void setBusy(bool on);

  platform::state::WatchScope scope_;
  std::string conversationId_;
  bool hungarian_;
  Gtk::Box page_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Stack body_;
  Gtk::Label failed_, empty_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 16};
  Gtk::Box rows_{Gtk::ORIENTATION_VERTICAL, 16};
  std::unique_ptr<ChatLookOptionsPanel> look_;
  std::string view_ = "loading";
  std::vector<std::string> titles_;
  std::multimap<std::string, WallpaperStoreTile*> tiles_;
  std::set<std::string> downloading_;
  // The sheet.
  Gtk::Revealer sheet_;
  Gtk::Box sheetBox_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::Label sheetTitle_, sheetNote_;
  Gtk::Button useAlone_, addToRotation_, remove_, closeSheet_;
  std::optional<ChatBackgroundImage> sheetImageRecord_;
  std::optional<std::string> sheetImage_;
  bool busy_ = false;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
