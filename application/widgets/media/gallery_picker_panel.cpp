/*
 * Shows the device's recent photos and videos in a three-column grid, where a tap opens a preview
 * or, in selection mode, picks items to send. Loads are started by construction, a timer, a
 * library change and the return to the foreground; a result that is taken replaces the asset list,
 * which is filtered into the visible list and then laid onto reused tiles. Selection and sending
 * flags drive the header and the tile marks, so a change to them must be followed by a refresh of
 * both. Picks are kept apart from the asset list and survive a reload.
 */
#include "application/widgets/media/gallery_picker_panel.h"


#include <algorithm>

#include "application/core/data/state_inputs.h"
#include "application/core/home/incoming_share.h"
#include "application/core/gallery/device_gallery_picks.h"
#include "application/widgets/gallery/gallery_panel_frame.h"
#include "application/widgets/gallery/ut_gallery_keyboards.h"
#include "application/widgets/gallery/ut_gallery_thumb_tile.h"
#include "application/widgets/shell/app_loader.h"

namespace vantrel {

namespace {

constexpr int kColumns = 3;

}  // namespace

std::vector<DeviceGalleryAsset> deviceGalleryVisibleAssets(const std::vector<DeviceGalleryAsset>& assets,
                                                           UtGalleryMediaFilter filter) {
  if (filter == UtGalleryMediaFilter::all) return assets;
  std::vector<DeviceGalleryAsset> out;
  // One comparison serves both filters: for videos the right side is true and videos pass, for
  // images it is false and the rest pass.
  for (const auto& a : assets)
    if (DeviceGallery::isVideo(a) == (filter == UtGalleryMediaFilter::videos)) out.push_back(a);
  return out;
}

UtGalleryItem deviceGalleryTileItem(const DeviceGalleryAsset& asset) {
  return {asset.path, asset.name, asset.modifiedMs, DeviceGallery::isVideo(asset)};
}

GalleryPickerPanel::GalleryPickerPanel(platform::state::ProviderContainer& container, GalleryPickerPanelConfig config)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), config_(std::move(config)), scope_(container) {
  set_name("GalleryPickerPanel");
  set_app_paintable(true);

  // The selection header slides open from the top.
  cancel_.set_label("Cancel");
  cancel_.set_relief(Gtk::RELIEF_NONE);
  cancel_.signal_clicked().connect([this] { cancelSelection(); });
  count_.set_hexpand(true);
  count_.get_style_context()->add_class("gallery-picker-count");
  send_.get_style_context()->add_class("suggested-action");
  send_.signal_clicked().connect([this] { send(); });
  sendSpinner_.set_size_request(18, 18);
  headerRow_.set_margin_start(8);
  headerRow_.set_margin_end(8);
  headerRow_.set_margin_top(4);
  headerRow_.set_margin_bottom(4);
  headerRow_.pack_start(cancel_, Gtk::PACK_SHRINK);
  headerRow_.pack_start(count_, Gtk::PACK_EXPAND_WIDGET);
  headerRow_.pack_start(send_, Gtk::PACK_SHRINK);
  header_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
  header_.set_transition_duration(kHeaderSlideMs);
  header_.add(headerRow_);
  pack_start(header_, Gtk::PACK_SHRINK);

  filterBar_.onFilterChanged = [this](UtGalleryMediaFilter f) { setFilter(f); };
  pack_start(filterBar_, Gtk::PACK_SHRINK);

  loader_ = Gtk::make_managed<AppLoader>(36);
  loader_->set_halign(Gtk::ALIGN_CENTER);
  loader_->set_valign(Gtk::ALIGN_CENTER);
  body_.add(*loader_, "loading");
  empty_.get_style_context()->add_class("dim-label");
  empty_.set_valign(Gtk::ALIGN_CENTER);
  body_.add(empty_, "empty");
  grid_.set_row_spacing(2);
  grid_.set_column_spacing(2);
  grid_.set_column_homogeneous(true);
  grid_.set_valign(Gtk::ALIGN_START);
  grid_.set_margin_start(2);
  grid_.set_margin_end(2);
  grid_.set_margin_top(2);
  grid_.set_margin_bottom(8);  // no bottom safe area on X11
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll_.add(grid_);
  body_.add(scroll_, "grid");
  body_.set_vexpand(true);
  pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  // Must come before `refreshVisible`: a Gtk stack switches only to a child that is itself shown.
  show_all();
  refreshBars();
  refreshVisible();

  // Back in the foreground: afresh.
  scope_.listen(appInForegroundInputProvider, [this](const bool* before, const bool& now) {
    // Only a change from background to foreground counts; `before` is null when there is no
    // earlier value, and the load below covers the start.
    if (now && before && !*before && !ShareRouteGuard::deferHeavyWork()) tasks_.spawn(load(true, false));
  });
  // A picture saved into the library: afresh.
  DeviceGallery::addChangeListener(this, [this] { tasks_.spawn(load(true, false)); });
  // The periodic load accepts a cached answer and is silent, so an unchanged library leaves the
  // grid alone.
  refresh_ = platform::Timer::periodic(kRefreshInterval, [this] { tasks_.spawn(load(false, true)); });
  tasks_.spawn(load(true, false));
}

// The timer and the change listener hold `this` and must be stopped here. The tiles were made with
// plain `new`, not managed by the grid, so the panel deletes them while `grid_` still exists.
GalleryPickerPanel::~GalleryPickerPanel() {
  windowResized_.disconnect();
  refresh_.cancel();
  DeviceGallery::removeChangeListener(this);
  for (auto* t : tiles_) delete t;
}

// `forceRefresh` is passed to the gallery; `silent` drops a result that brings no change.
// `loading_` is cleared only in `apply`, so a load that returns early leaves the loader as it was.
platform::Task<void> GalleryPickerPanel::load(bool forceRefresh, bool silent) {
  if (ShareRouteGuard::deferHeavyWork()) co_return;
  auto recent = DeviceGallery::loadRecent(forceRefresh);
  auto result = co_await platform::guarded(life_, std::move(recent));
  if (silent && !DeviceGallery::recentAssetsChanged(assets_, libraryCount_.value_or(0), result)) co_return;
  // The library grew behind a cached answer: ask once more, forced.
  if (!forceRefresh && libraryCount_ && *libraryCount_ < result.libraryCount) {
    co_await platform::guarded(life_, load(true, false));
    co_return;
  }
  apply(std::move(result));
}

void GalleryPickerPanel::apply(DeviceGalleryRecent result) {
  assets_ = std::move(result.assets);
  libraryCount_ = result.libraryCount;
  loading_ = false;
  refreshVisible();
}

void GalleryPickerPanel::on_map() {
  // The base class maps first; a mapped panel sits in a top-level window whose height can be
  // followed.
  Gtk::Box::on_map();
  followWindowHeight();
}

void GalleryPickerPanel::followWindowHeight() {
  if (!config_.fill) followWindowShare(*this, kScreenShare, windowResized_);
}

bool GalleryPickerPanel::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // The background goes first, since the base class draws the children over it.
  paintGalleryPanelBackground(*this, cr, config_.fill);
  return Gtk::Box::on_draw(cr);
}

void GalleryPickerPanel::setFilter(UtGalleryMediaFilter filter) {
  filter_ = filter;
  filterBar_.setFilter(filter);
  refreshVisible();
}

// Run after any change to the assets, the filter or `loading_`. It replaces `visible_` whole, so
// references into the old list do not outlive it.
void GalleryPickerPanel::refreshVisible() {
  visible_ = deviceGalleryVisibleAssets(assets_, filter_);
  if (loading_) {
    body_.set_visible_child("loading");
  } else if (visible_.empty()) {
    empty_.set_text(filter_ == UtGalleryMediaFilter::all      ? "No photos or videos found"
                    : filter_ == UtGalleryMediaFilter::images ? "No photos found"
                                                              : "No videos found");
    body_.set_visible_child("empty");
  } else {
    body_.set_visible_child("grid");
  }
  // Tiles are kept and given their new assets; what is beyond the new count goes.
  while (tiles_.size() > visible_.size()) {
    grid_.remove(*tiles_.back());
    delete tiles_.back();
    tiles_.pop_back();
  }
  for (std::size_t i = 0; i < tiles_.size(); ++i) tiles_[i]->setItem(deviceGalleryTileItem(visible_[i]));
  while (tiles_.size() < visible_.size()) {
    const std::size_t i = tiles_.size();
    auto* tile = new UtGalleryThumbTile(deviceGalleryTileItem(visible_[i]), 0);
    // The handler captures the tile, not its asset, because a reused tile is given other items
    // later. It looks up the current path at tap time and ignores the tap if the path is no longer
    // visible.
    tile->setOnTap([this, tile] {
      const auto& path = tile->item().path;
      auto it = std::find_if(visible_.begin(), visible_.end(), [&](const DeviceGalleryAsset& a) { return a.path == path; });
      if (it != visible_.end()) tap(*it);
    });
    // Row by row: tile 7 goes to column 7 % 3 = 1, row 7 / 3 = 2.
    grid_.attach(*tile, static_cast<int>(i % kColumns), static_cast<int>(i / kColumns));
    tile->show_all();
    tiles_.push_back(tile);
  }
  // Reused tiles would otherwise keep the mark of the asset they showed before.
  refreshLooks();
}

void GalleryPickerPanel::refreshLooks() {
  for (auto* t : tiles_) {
    UtGalleryThumbTile::Look look;
    look.selected = std::find(selected_.begin(), selected_.end(), t->item().path) != selected_.end();
    look.selectionMode = selecting_;
    t->setLook(look);
  }
}

void GalleryPickerPanel::refreshBars() {
  header_.set_reveal_child(selecting_);
  showGallerySelection({count_, cancel_, send_, sendSpinner_}, selected_.size(), kMaxSelection, sending_, config_.sendLabel);
  // While selecting, the bar holds an empty callback, so it cannot call `selectMore` again and
  // clear the picks.
  if (selecting_) filterBar_.setSelectMore({});
  else filterBar_.setSelectMore([this] { selectMore(); });
}

void GalleryPickerPanel::selectMore() {
  dismissOnScreenKeyboards(*this);
  selecting_ = true;
  selected_.clear();
  refreshBars();
  refreshLooks();
}

void GalleryPickerPanel::cancelSelection() {
  // A running send ends selection mode itself, in `runSend`.
  if (sending_) return;
  selecting_ = false;
  selected_.clear();
  refreshBars();
  refreshLooks();
}

// Outside selection mode a tap previews; inside it toggles the pick. `selected_` keeps the order
// of the taps: picking A, B, C and tapping B again leaves A, C. At `kMaxSelection` a new pick is
// ignored, but a picked item can still be removed.
void GalleryPickerPanel::tap(const DeviceGalleryAsset& asset) {
  if (sending_) return;
  if (!selecting_) {
    tasks_.spawn(runPreview(asset));
    return;
  }
  auto it = std::find(selected_.begin(), selected_.end(), asset.id);
  if (it != selected_.end()) selected_.erase(it);
  else if (selected_.size() < kMaxSelection) selected_.push_back(asset.id);
  refreshBars();
  refreshLooks();
}

// Takes the asset by value: the caller's reference points into `visible_`, which a reload may
// replace while the preview is open.
platform::Task<void> GalleryPickerPanel::runPreview(DeviceGalleryAsset asset) {
  if (!config_.preview) co_return;
  auto open = config_.preview(std::move(asset));
  co_await platform::guarded(life_, std::move(open));
}

void GalleryPickerPanel::send() {
  if (selected_.empty() || sending_) return;
  // Selected assets the filter hides now are not sent.
  auto assets = deviceAssetsInPickOrder(selected_, visible_);
  // Set before the task starts, so a second click, a tap or Cancel during the send returns at
  // once.
  sending_ = true;
  refreshBars();
  tasks_.spawn(runSend(std::move(assets)));
}

platform::Task<void> GalleryPickerPanel::runSend(std::vector<DeviceGalleryAsset> assets) {
  // The error is held back so that a failed send leaves selection mode just as a successful one
  // does; it is rethrown once the flags and bars are reset.
  std::exception_ptr failure;
  try {
    // With no send callback a ready task stands in, so the same reset follows.
    auto send = config_.send ? config_.send(std::move(assets)) : platform::readyTask();
    co_await platform::guarded(life_, std::move(send));
  } catch (...) {
    failure = std::current_exception();
  }
  sending_ = false;
  selecting_ = false;
  selected_.clear();
  refreshBars();
  refreshLooks();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vantrel
