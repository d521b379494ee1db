#pragma once
// The composer's small recent-gallery flyout (outside Ubuntu Touch sessions): the nine newest
// items of the device library, "More photos" (the whole gallery panel), "Select multiple" (sent
// one after another in tap order) and "Draw on it" (a tap opens the picture in the preview to
// draw). A new flyout shows the last result at once, before its own first load returns. It never
// runs two loads at once: a forced request during one runs once after it.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <functional>
#include <string>
#include <vector>

#include "application/core/gallery/device_gallery.h"
#include "platform/async/guarded.h"
#include "platform/async/timer.h"
#include "platform/state/state.h"

namespace vantrel {

class UtGalleryThumbTile;

struct ComposerRecentGalleryFlyoutConfig {
  // Opens one asset in the preview (a tap, and the draw mode's tap).
  std::function<platform::Task<void>(DeviceGalleryAsset)> preview;
  // Sends one asset without a preview; awaited before the next of a multiple pick.
  std::function<platform::Task<void>(DeviceGalleryAsset)> send;
  std::function<void()> morePhotos;
};

class ComposerRecentGalleryFlyout : public Gtk::Box {
 public:
  static constexpr std::size_t kShown = 9;
  static constexpr int kTile = 88;
  static constexpr std::chrono::milliseconds kRefreshInterval{2000};

  ComposerRecentGalleryFlyout(platform::state::ProviderContainer& container, ComposerRecentGalleryFlyoutConfig config);
  ~ComposerRecentGalleryFlyout() override;

  platform::Task<void> load(bool forceRefresh);
  void enterSelection();
  void leaveSelection();
  void enterEdit();
  void leaveEdit();
  void tap(const DeviceGalleryAsset& asset);
  void sendSelected();

  // "loading", "nothing" or "shown".
  std::string bodyState() const { return body_.get_visible_child_name(); }
  // "normal", "selection" or "edit".
  std::string modeName() const { return actions_.get_visible_child_name(); }
  bool limitedShown() const { return limited_.get_visible(); }
  std::string countText() const { return count_.get_text(); }
  const std::vector<DeviceGalleryAsset>& assets() const { return assets_; }
  const std::vector<std::string>& selectedIds() const { return selected_; }
  const std::vector<UtGalleryThumbTile*>& tiles() const { return tiles_; }
  bool loadInFlight() const { return inFlight_; }
  bool sending() const { return sending_; }
  int loadsStarted() const { return started_; }
  int rebuilds() const { return rebuilds_; }
  Gtk::Button& morePhotosButton() { return more_; }
  Gtk::Button& selectMultipleButton() { return selectMultiple_; }
  Gtk::Button& drawButton() { return draw_; }
  Gtk::Button& sendButton() { return send_; }
  Gtk::Button& cancelSelectionButton() { return cancelSelect_; }
  Gtk::Button& cancelEditButton() { return cancelEdit_; }

 private:
  void apply(const std::vector<DeviceGalleryAsset>& assets, int libraryCount, bool nothing, bool limited);
  void refreshBars();
  void refreshLooks();
  platform::Task<void> runSend(std::vector<DeviceGalleryAsset> assets);
  platform::Task<void> enqueuePick(DeviceGalleryAsset asset);

  ComposerRecentGalleryFlyoutConfig config_;
  std::vector<DeviceGalleryAsset> assets_;
  int libraryCount_ = 0;
  bool loading_ = true;
  bool inFlight_ = false;
  bool reloadPending_ = false;
  int generation_ = 0;
  int started_ = 0;
  int rebuilds_ = 0;
  bool selecting_ = false;
  bool editing_ = false;
  bool sending_ = false;
  std::vector<std::string> selected_;

  Gtk::Label limited_;
  Gtk::Stack actions_;
  Gtk::Box normalRow_{Gtk::ORIENTATION_HORIZONTAL, 4}, selectRow_{Gtk::ORIENTATION_HORIZONTAL, 4},
      editRow_{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Button more_, selectMultiple_, draw_, cancelSelect_, send_, cancelEdit_, balance_;
  Gtk::Label count_, drawHint_;
  Gtk::Stack body_;
  Gtk::Label nothing_;
  Gtk::Box shown_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::FlowBox flow_;
  std::vector<UtGalleryThumbTile*> tiles_;
  platform::Timer refresh_;
  platform::state::WatchScope scope_;
  platform::Lifetime life_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
