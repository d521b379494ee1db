#pragma once
// The wallpaper store of one conversation: the server's catalog as rows (new images first, then
// one row per category) of tiles that show whether each image is downloaded, downloading, the
// current wallpaper, in the rotation or selected. A tap downloads an image or opens its sheet,
// where a dim colour and dimmer are chosen before it is used alone or added to the rotation, or
// the current wallpaper removed; select mode adds several to the rotation at once. Above the rows
// the current-wallpaper card or the rotation panel, below them the chat look. Everything set here
// belongs to this user and this conversation only.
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

#include "application/core/appearance/chat_wallpaper.h"
#include "application/core/appearance/wallpaper_catalog.h"
#include "application/core/shell/app_page.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class ChatLookOptionsPanel;
class CurrentWallpaperCard;
class DimmedWallpaperPreview;
class SelectedWallpapersPanel;
class WallpaperDimmerSlider;
class WallpaperDimTintControl;
class WallpaperCategoryRow;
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
  WallpaperCategoryRow* row(std::size_t index) const;
  std::vector<WallpaperStoreTile*> tilesOf(const std::string& imageId) const;
  bool sheetShown() const { return sheet_.get_reveal_child(); }
  // Its slide has ended (screenshots).
  bool sheetSettled() const { return sheet_.get_reveal_child() == sheet_.get_child_revealed(); }
  std::optional<std::string> sheetImage() const { return sheetImage_; }
  Gtk::Button& useAloneButton() { return useAlone_; }
  Gtk::Button& addToRotationButton() { return addToRotation_; }
  Gtk::Button& removeButton() { return remove_; }
  Gtk::Button& sheetCloseButton() { return closeSheet_; }
  bool busy() const { return busy_; }
  ChatLookOptionsPanel& lookPanel() { return *look_; }
  // The sheet's look controls and its preview (they save nothing until an action).
  WallpaperDimTintControl& sheetTints() { return *sheetTints_; }
  WallpaperDimmerSlider& sheetSlider() { return *sheetSlider_; }
  std::string sheetPercentText() const { return sheetPercent_.get_text(); }
  DimmedWallpaperPreview& sheetPreview() { return *sheetPreview_; }
  // The panel above the rows: the current-wallpaper card, the rotation panel or none.
  CurrentWallpaperCard* currentCard();
  SelectedWallpapersPanel* rotationPanel();
  // Select mode.
  bool selectMode() const { return selectMode_; }
  const std::vector<std::string>& selection() const { return selected_; }
  std::string titleText() const { return title_.get_text(); }
  Gtk::Button& selectButton() { return select_; }
  Gtk::Button& cancelSelectButton() { return cancelSelect_; }
  Gtk::Button& barAddButton() { return barAdd_; }
  Gtk::Button& bottomAddButton() { return bottomAdd_; }
  bool multiBusy() const { return multiBusy_; }

 private:
  void render();
  void rebuildRows(const ChatBackgroundCatalog& catalog);
  void refreshTiles();
  void tapped(const ChatBackgroundImage& image);
  void longPressed(const ChatBackgroundImage& image);
  void toggleSelect(const std::string& id);
  void clearSelection();
  void applySelectMode();
  void refreshPanels();
  platform::Task<void> addSelectedToRotation();
  void showSheetLook();
  platform::Task<void> download(ChatBackgroundImage image);
  void openSheet(const ChatBackgroundImage& image);
  void closeSheet();
  void releaseSheetHold();
  platform::Task<void> applyAlone();
  platform::Task<void> addToRotation();
  platform::Task<void> removeWallpaper();
  void setBusy(bool on);

  platform::state::WatchScope scope_;
  std::string conversationId_;
  bool hungarian_;
  Gtk::Box page_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label title_;
  Gtk::Button* back_ = nullptr;
  Gtk::Button select_, cancelSelect_, barAdd_;
  Gtk::Revealer bottomBar_;
  Gtk::Box bottomBox_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Button bottomAdd_;
  Gtk::Spinner bottomSpinner_;
  bool selectMode_ = false, multiBusy_ = false;
  std::vector<std::string> selected_;
  Gtk::Box panels_{Gtk::ORIENTATION_VERTICAL, 0};
  std::unique_ptr<CurrentWallpaperCard> card_;
  std::unique_ptr<SelectedWallpapersPanel> playlist_;
  Gtk::Stack body_;
  Gtk::Label failed_, empty_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 16};
  Gtk::Box rows_{Gtk::ORIENTATION_VERTICAL, 16};
  std::unique_ptr<ChatLookOptionsPanel> look_;
  std::string view_ = "loading";
  std::vector<std::string> titles_;
  std::vector<WallpaperCategoryRow*> rowWidgets_;
  std::multimap<std::string, WallpaperStoreTile*> tiles_;
  std::set<std::string> downloading_;
  // The sheet.
  Gtk::Revealer sheet_;
  Gtk::Box sheetBox_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::Label sheetTitle_, sheetNote_;
  Gtk::Button useAlone_, addToRotation_, remove_, closeSheet_;
  Gtk::Spinner useAloneSpinner_;
  std::optional<std::string> heldBySheet_;  // a download's tile spinning until its sheet closes
  std::unique_ptr<DimmedWallpaperPreview> sheetPreview_;
  std::unique_ptr<WallpaperDimTintControl> sheetTints_;
  std::unique_ptr<WallpaperDimmerSlider> sheetSlider_;
  Gtk::Label sheetPercent_;
  double sheetOpacity_ = 0.3;
  WallpaperDimTint sheetTint_ = WallpaperDimTint::white;
  std::optional<ChatBackgroundImage> sheetImageRecord_;
  std::optional<std::string> sheetImage_;
  bool busy_ = false;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
