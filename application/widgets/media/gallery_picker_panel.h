#pragma once
// The composer's device-gallery panel (outside Ubuntu Touch sessions): the device library's
// recent pictures and videos three to a row, filtered by All / Images / Videos; a tap opens one
// in the capture preview, "Select more" picks up to 20 in tap order and hands them to the send
// callback. It keeps itself current: silently every 2 s (rebuilt only when the library changed),
// afresh when the app returns to the foreground; never while a share holds heavy work back.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "application/core/gallery/ut_gallery_item.h"
#include "application/core/gallery/device_gallery.h"
#include "application/widgets/gallery/ut_gallery_filter_bar.h"
#include "platform/async/guarded.h"
#include "platform/async/timer.h"
#include "platform/state/state.h"

namespace vantrel {

class AppLoader;
class UtGalleryThumbTile;

struct GalleryPickerPanelConfig {
  std::function<platform::Task<void>(DeviceGalleryAsset)> preview;
  // The picked assets in pick order; awaited.
  std::function<platform::Task<void>(std::vector<DeviceGalleryAsset>)> send;
  // Set: the panel takes its parent's size on the surface colour; else 52 % of the window's
  // height on light grey (clear over a photo wallpaper).
  bool fill = false;
  std::string sendLabel = "Send";
};

class GalleryPickerPanel : public Gtk::Box {
 public:
  static constexpr std::size_t kMaxSelection = 20;
  static constexpr double kScreenShare = 0.52;
  static constexpr std::chrono::milliseconds kRefreshInterval{2000};
  static constexpr int kHeaderSlideMs = 260;

  GalleryPickerPanel(platform::state::ProviderContainer& container, GalleryPickerPanelConfig config);
  ~GalleryPickerPanel() override;

  platform::Task<void> load(bool forceRefresh, bool silent);
  void setFilter(UtGalleryMediaFilter filter);
  void selectMore();
  void cancelSelection();
  void tap(const DeviceGalleryAsset& asset);
  void send();

  bool loading() const { return loading_; }
  bool selecting() const { return selecting_; }
  bool sending() const { return sending_; }
  const std::vector<std::string>& selectedIds() const { return selected_; }
  const std::vector<DeviceGalleryAsset>& visibleAssets() const { return visible_; }
  const std::vector<UtGalleryThumbTile*>& tiles() const { return tiles_; }
  // "loading", "empty" or "grid".
  std::string bodyState() const { return body_.get_visible_child_name(); }
  std::string emptyText() const { return empty_.get_text(); }
  std::string countText() const { return count_.get_text(); }
  bool headerShown() const { return header_.get_reveal_child(); }
  bool headerRevealed() const { return header_.get_child_revealed(); }
  UtGalleryFilterBar& filterBar() { return filterBar_; }
  Gtk::Button& cancelButton() { return cancel_; }
  Gtk::Button& sendButton() { return send_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_map() override;

 private:
  void apply(DeviceGalleryRecent result);
  void refreshVisible();
  void refreshBars();
  void refreshLooks();
  void followWindowHeight();
  platform::Task<void> runSend(std::vector<DeviceGalleryAsset> assets);
  platform::Task<void> runPreview(DeviceGalleryAsset asset);

  GalleryPickerPanelConfig config_;
  std::vector<DeviceGalleryAsset> assets_;
  std::optional<int> libraryCount_;
  std::vector<DeviceGalleryAsset> visible_;
  bool loading_ = true;
  bool selecting_ = false;
  bool sending_ = false;
  std::vector<std::string> selected_;
  UtGalleryMediaFilter filter_ = UtGalleryMediaFilter::all;

  Gtk::Revealer header_;
  Gtk::Box headerRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Button cancel_, send_;
  Gtk::Label count_;
  Gtk::Spinner sendSpinner_;
  UtGalleryFilterBar filterBar_;
  Gtk::Stack body_;
  AppLoader* loader_ = nullptr;
  Gtk::Label empty_;
  Gtk::ScrolledWindow scroll_;
  Gtk::Grid grid_;
  std::vector<UtGalleryThumbTile*> tiles_;
  sigc::connection windowResized_;
  platform::Timer refresh_;
  platform::state::WatchScope scope_;
  platform::Lifetime life_;
  platform::TaskScope tasks_;
};

// The assets a filter shows, in order.
std::vector<DeviceGalleryAsset> deviceGalleryVisibleAssets(const std::vector<DeviceGalleryAsset>& assets,
                                                           UtGalleryMediaFilter filter);
UtGalleryItem deviceGalleryTileItem(const DeviceGalleryAsset& asset);

}  // namespace vantrel
