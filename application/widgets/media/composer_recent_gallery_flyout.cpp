/*
 * Shows the newest library items as tiles and sends or previews what is tapped. load() runs at the
 * start, on a timer, after library changes and on the return to the foreground; apply() then fits
 * the tiles to the result. Taps go through tap(), which reads the mode flags to choose between
 * toggling a selection and opening the preview. The last result and the pending and sent marks
 * live in a process-wide memory that a later flyout picks up again.
 */
#include "application/widgets/media/composer_recent_gallery_flyout.h"

#include <glibmm/main.h>
#include <gtkmm/spinner.h>

#include <algorithm>

#include "application/core/data/state_inputs.h"
#include "application/core/home/incoming_share.h"
#include "application/core/gallery/device_gallery_picks.h"
#include "application/widgets/gallery/ut_gallery_keyboards.h"
#include "application/widgets/gallery/ut_gallery_thumb_tile.h"
#include "application/widgets/media/gallery_picker_panel.h"
#include "application/widgets/shell/app_loader.h"

namespace vantrel {

namespace {

Gtk::Button& textButton(Gtk::Button& b, const char* label) {
  b.set_label(label);
  b.set_relief(Gtk::RELIEF_NONE);
  b.get_style_context()->add_class("gallery-flyout-action");
  return b;
}

}  // namespace

ComposerRecentGalleryFlyout::ComposerRecentGalleryFlyout(platform::state::ProviderContainer& container,
                                                         ComposerRecentGalleryFlyoutConfig config)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), config_(std::move(config)), scope_(container) {
  set_name("ComposerRecentGalleryFlyout");
  auto* loading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  loading->set_size_request(-1, 160);
  auto* loader = Gtk::make_managed<AppLoader>(24);
  loader->set_halign(Gtk::ALIGN_CENTER);
  loader->set_valign(Gtk::ALIGN_CENTER);
  loading->pack_start(*loader, Gtk::PACK_EXPAND_WIDGET);
  body_.add(*loading, "loading");
  nothing_.set_text("Allow photo access to pick from your gallery");
  nothing_.get_style_context()->add_class("dim-label");
  nothing_.set_line_wrap(true);
  nothing_.set_justify(Gtk::JUSTIFY_CENTER);
  nothing_.set_margin_start(20);
  nothing_.set_margin_end(20);
  nothing_.set_margin_top(20);
  nothing_.set_margin_bottom(20);
  body_.add(nothing_, "nothing");

  limited_.set_text("Limited photo access — grant full library access in Settings to see latest photos");
  limited_.set_line_wrap(true);
  limited_.set_justify(Gtk::JUSTIFY_CENTER);
  limited_.get_style_context()->add_class("dim-label");
  // Keeps show_all() from revealing the note, so apply() alone decides whether it is visible.
  limited_.set_no_show_all(true);
  shown_.pack_start(limited_, Gtk::PACK_SHRINK);
  // The three modes share one row; a stack keeps the row's height whichever shows.
  normalRow_.set_homogeneous(true);
  normalRow_.pack_start(textButton(more_, "More photos"), Gtk::PACK_EXPAND_WIDGET);
  normalRow_.pack_start(textButton(selectMultiple_, "Select multiple"), Gtk::PACK_EXPAND_WIDGET);
  normalRow_.pack_start(textButton(draw_, "Draw on it"), Gtk::PACK_EXPAND_WIDGET);
  more_.signal_clicked().connect([this] {
    if (config_.morePhotos) config_.morePhotos();
  });
  selectMultiple_.signal_clicked().connect([this] { enterSelection(); });
  draw_.signal_clicked().connect([this] { enterEdit(); });
  textButton(cancelSelect_, "Cancel").signal_clicked().connect([this] { leaveSelection(); });
  count_.set_hexpand(true);
  send_.set_label("Send");
  send_.get_style_context()->add_class("suggested-action");
  send_.signal_clicked().connect([this] { sendSelected(); });
  selectRow_.pack_start(cancelSelect_, Gtk::PACK_SHRINK);
  selectRow_.pack_start(count_, Gtk::PACK_EXPAND_WIDGET);
  selectRow_.pack_start(send_, Gtk::PACK_SHRINK);
  textButton(cancelEdit_, "Cancel").signal_clicked().connect([this] { leaveEdit(); });
  drawHint_.set_text("Tap a photo to draw");
  drawHint_.set_hexpand(true);
  // An invisible twin of Cancel on the right keeps the hint centred.
  textButton(balance_, "Cancel").set_opacity(0);
  balance_.set_sensitive(false);
  editRow_.pack_start(cancelEdit_, Gtk::PACK_SHRINK);
  editRow_.pack_start(drawHint_, Gtk::PACK_EXPAND_WIDGET);
  editRow_.pack_start(balance_, Gtk::PACK_SHRINK);
  actions_.add(normalRow_, "normal");
  actions_.add(selectRow_, "selection");
  actions_.add(editRow_, "edit");
  shown_.pack_start(actions_, Gtk::PACK_SHRINK);
  flow_.set_selection_mode(Gtk::SELECTION_NONE);
  flow_.set_row_spacing(4);
  flow_.set_column_spacing(4);
  flow_.set_homogeneous(true);
  flow_.set_max_children_per_line(kShown);
  flow_.set_margin_start(10);
  flow_.set_margin_end(10);
  flow_.set_margin_top(10);
  flow_.set_margin_bottom(6);
  shown_.pack_start(flow_, Gtk::PACK_SHRINK);
  body_.add(shown_, "shown");
  pack_start(body_, Gtk::PACK_SHRINK);
  // A Gtk::Stack switches only to a child that is itself visible, so everything is shown before
  // apply() and refreshBars() choose their pages.
  show_all();

  // What the last flyout showed, at once.
  auto& memory = recentGalleryFlyoutMemory();
  // With an empty memory the loading page simply stays until the first load returns.
  if (!memory.recent.empty()) {
    memory.prune(memory.recent);
    apply(memory.recent, memory.libraryCount, false, false);
  }
  // apply() leaves the bars alone, so the count text and the disabled Send button get their first
  // state here.
  refreshBars();
  // Only a change from background to foreground reloads; a null before carries no earlier state,
  // and the constructor starts its own first load anyway.
  scope_.listen(appInForegroundInputProvider, [this](const bool* before, const bool& now) {
    if (now && before && !*before && !ShareRouteGuard::deferHeavyWork()) tasks_.spawn(load(true));
  });
  // A picture saved into the library: afresh.
  DeviceGallery::addChangeListener(this, [this] { tasks_.spawn(load(true)); });
  // An unforced load is dropped when another is running, so slow loads do not pile up behind the
  // timer.
  refresh_ = platform::Timer::periodic(kRefreshInterval, [this] { tasks_.spawn(load(false)); });
  tasks_.spawn(load(true));
}

// The listener is registered under this pointer and is removed by the same key. The tiles come
// from plain new, without Gtk::manage, so they are deleted here, while flow_ still exists.
ComposerRecentGalleryFlyout::~ComposerRecentGalleryFlyout() {
  ++generation_;
  refresh_.cancel();
  DeviceGallery::removeChangeListener(this);
  for (auto* t : tiles_) delete t;
}

platform::Task<void> ComposerRecentGalleryFlyout::load(bool forceRefresh) {
  // Leaves before any flag is set, so a deferred request is not remembered; the next timer tick
  // tries again.
  if (ShareRouteGuard::deferHeavyWork()) co_return;
  if (inFlight_) {
    // A flag, not a counter: three forced requests during one load lead to one further load, while
    // a timer tick leaves no trace.
    if (forceRefresh) reloadPending_ = true;
    co_return;
  }
  inFlight_ = true;
  ++started_;
  const int generation = generation_;
  std::exception_ptr failure;
  try {
    // Read before the wait, so the limited note reflects the permission at the time of the
    // request.
    const auto permission = DeviceGallery::permissionState();
    auto recent = DeviceGallery::loadRecent(forceRefresh);
    const auto result = co_await platform::guarded(life_, std::move(recent));
    // loading_ lets the first result through regardless of the comparison: an empty library may
    // not differ from the initial empty assets_, and the loading page would then never go away.
    if (generation == generation_ &&
        (loading_ || DeviceGallery::recentAssetsChanged(assets_, libraryCount_, result))) {
      // Takes at most kShown items: 30 results give the first 9, 4 results give all 4.
      std::vector<DeviceGalleryAsset> first(result.assets.begin(),
                                            result.assets.begin() + std::min(result.assets.size(), kShown));
      auto& memory = recentGalleryFlyoutMemory();
      // Stored and pruned before apply(), because its refreshLooks() reads the marks from this
      // memory.
      memory.recent = first;
      memory.libraryCount = result.libraryCount;
      memory.prune(first);
      apply(first, result.libraryCount, result.assets.empty(),
           permission == DeviceGalleryPermission::limited || permission == DeviceGalleryPermission::restricted);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  inFlight_ = false;
  if (reloadPending_) {
    reloadPending_ = false;
    // A task of its own, run only while this flyout is there.
    Glib::signal_idle().connect_once([this, alive = life_.token()] {
      if (!alive.expired()) tasks_.spawn(load(true));
    });
  }
  if (failure) std::rethrow_exception(failure);
}

// Reuses tiles instead of rebuilding the grid. Going from 9 items to 6 removes the last three
// tiles and gives the other six new items; going back to 9 updates six and creates three. The
// shrinking has to come first, since the loop after it indexes assets_ by tile position.
void ComposerRecentGalleryFlyout::apply(const std::vector<DeviceGalleryAsset>& assets, int libraryCount, bool nothing,
                                       bool limited) {
  assets_ = assets;
  libraryCount_ = libraryCount;
  loading_ = false;
  ++rebuilds_;
  limited_.set_visible(limited);
  body_.set_visible_child(nothing ? "nothing" : "shown");
  while (tiles_.size() > assets_.size()) {
    // Gtk::FlowBox wraps each added widget in a FlowBoxChild, so the wrapper is what must be
    // removed; taking out only the tile would leave an empty cell.
    flow_.remove(*tiles_.back()->get_parent());
    delete tiles_.back();
    tiles_.pop_back();
  }
  for (std::size_t i = 0; i < tiles_.size(); ++i) tiles_[i]->setItem(deviceGalleryTileItem(assets_[i]));
  while (tiles_.size() < assets_.size()) {
    auto* tile = new UtGalleryThumbTile(deviceGalleryTileItem(assets_[tiles_.size()]), 10, kTile);
    // Looks the asset up at tap time from the tile's current item. The tile is reused for other
    // assets, so one captured at creation would go stale.
    tile->setOnTap([this, tile] {
      const auto& path = tile->item().path;
      auto it = std::find_if(assets_.begin(), assets_.end(), [&](const DeviceGalleryAsset& a) { return a.path == path; });
      if (it != assets_.end()) tap(*it);
    });
    flow_.add(*tile);
    tile->show_all();
    tiles_.push_back(tile);
  }
  flow_.show_all();
  refreshLooks();
}

void ComposerRecentGalleryFlyout::refreshBars() {
  // Selection wins over edit, though enterSelection() and enterEdit() each clear the other's flag.
  actions_.set_visible_child(selecting_ ? "selection" : editing_ ? "edit" : "normal");
  count_.set_text(std::to_string(selected_.size()) + " selected");
  cancelSelect_.set_sensitive(!sending_);
  send_.set_sensitive(!selected_.empty() && !sending_);
}

void ComposerRecentGalleryFlyout::refreshLooks() {
  const auto& memory = recentGalleryFlyoutMemory();
  for (auto* t : tiles_) {
    UtGalleryThumbTile::Look look;
    const auto& id = t->item().path;
    look.selected = std::find(selected_.begin(), selected_.end(), id) != selected_.end();
    look.selectionMode = selecting_;
    look.busy = memory.pending.count(id) > 0;
    // Busy and sent exclude each other, with busy winning while a send is still pending.
    look.sent = memory.sent.count(id) > 0 && !look.busy;
    t->setLook(look);
  }
}

void ComposerRecentGalleryFlyout::enterSelection() {
  dismissOnScreenKeyboards(*this);
  selecting_ = true;
  editing_ = false;
  selected_.clear();
  refreshBars();
  refreshLooks();
}

void ComposerRecentGalleryFlyout::leaveSelection() {
  // A running send closes the selection itself at the end of runSend().
  if (sending_) return;
  selecting_ = false;
  selected_.clear();
  refreshBars();
  refreshLooks();
}

void ComposerRecentGalleryFlyout::enterEdit() {
  editing_ = true;
  selecting_ = false;
  selected_.clear();
  refreshBars();
  refreshLooks();
}

// The tile looks do not depend on editing_, so only the bars need refreshing.
void ComposerRecentGalleryFlyout::leaveEdit() {
  editing_ = false;
  refreshBars();
}

// In selection mode a tap toggles, and a picture picked again goes to the end: tapping A, B, A, A
// leaves B, A. That order is what sendSelected() passes on. Taps are ignored during a send, so the
// list cannot change under it.
void ComposerRecentGalleryFlyout::tap(const DeviceGalleryAsset& asset) {
  if (sending_) return;
  if (selecting_) {
    auto it = std::find(selected_.begin(), selected_.end(), asset.id);
    if (it != selected_.end()) selected_.erase(it);
    else selected_.push_back(asset.id);
    refreshBars();
    refreshLooks();
    return;
  }
  // Outside the modes and in the draw mode alike the picture opens in the preview (where the
  // draw tool is); the draw mode ends with it.
  if (editing_) leaveEdit();
  // The preview callback takes the asset by value, so a later apply() replacing assets_ does not
  // affect it.
  if (config_.preview) tasks_.spawn(config_.preview(asset));
}

void ComposerRecentGalleryFlyout::sendSelected() {
  if (selected_.empty() || sending_) return;
  // Resolved into copies before the send starts, so a refresh of the grid meanwhile does not alter
  // what is sent.
  auto assets = deviceAssetsInPickOrder(selected_, assets_);
  // Set before the task is spawned, so a second click already fails the check above.
  sending_ = true;
  refreshBars();
  tasks_.spawn(runSend(std::move(assets)));
}

// The first failure ends the loop: if the second of three pictures fails, the third is not sent.
// The failure is held back until the selection is closed and the bars are refreshed, then passed
// on.
platform::Task<void> ComposerRecentGalleryFlyout::runSend(std::vector<DeviceGalleryAsset> assets) {
  std::exception_ptr failure;
  try {
    for (auto& a : assets) co_await platform::guarded(life_, enqueuePick(std::move(a)));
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

namespace {

// The send with its marks in the process-wide memory; it touches no flyout, so it may end after
// the flyout that started it is gone.
platform::Task<void> sendMarked(std::function<platform::Task<void>(DeviceGalleryAsset)> send, DeviceGalleryAsset asset) {
  auto& memory = recentGalleryFlyoutMemory();
  memory.pending.insert(asset.id);
  std::exception_ptr failure;
  try {
    auto t = send(asset);
    co_await std::move(t);
    memory.sent.insert(asset.id);
  } catch (...) {
    failure = std::current_exception();
  }
  // Erased on success and failure alike; left behind, the mark would make enqueuePick() skip this
  // picture from then on.
  memory.pending.erase(asset.id);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

platform::Task<void> ComposerRecentGalleryFlyout::enqueuePick(DeviceGalleryAsset asset) {
  // The pending marks are process-wide, so a picture still being sent by an earlier flyout is
  // skipped too.
  if (recentGalleryFlyoutMemory().pending.count(asset.id) || !config_.send) co_return;
  auto send = sendMarked(config_.send, std::move(asset));  // marks the asset pending at once
  std::exception_ptr failure;
  try {
    refreshLooks();
    co_await platform::guarded(life_, std::move(send));
  } catch (...) {
    failure = std::current_exception();
  }
  refreshLooks();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vantrel
