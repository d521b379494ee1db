/*
 * Shows the gallery feed as a grid of reusable tiles and turns taps into opening one item or into
 * an ordered selection. The feed's items pass through the filter into visible_, and tile i shows
 * visible_[i]; scrolling adds tiles in batches. Selection and opening are kept as paths, not
 * tiles, so they survive a refilled grid. refreshBars() and refreshLooks() derive the widgets from
 * that state and must follow its changes. Opening and sending run as tasks, and tile taps are
 * ignored until they end.
 */
#include "application/widgets/gallery/ut_gallery_picker_panel.h"

#include <gtkmm/adjustment.h>

#include <algorithm>

#include "application/core/gallery/ubuntu_touch_pictures_gallery.h"
#include "application/widgets/gallery/gallery_panel_frame.h"
#include "application/widgets/gallery/ut_gallery_keyboards.h"
#include "application/widgets/gallery/ut_gallery_thumb_tile.h"

namespace vantrel {

namespace {

constexpr int kColumns = 3;

}  // namespace

UtGalleryPickerPanel::UtGalleryPickerPanel(UtGalleryPickerPanelConfig config)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      config_(std::move(config)),
      feed_([] { return UbuntuTouchPicturesGallery::loadAll(); },
            [this](const std::vector<UtGalleryItem>& items) { shown(items); }) {
  get_style_context()->add_class("ut-gallery-picker-panel");
  set_app_paintable(true);

  cancel_.set_label("Cancel");
  cancel_.set_relief(Gtk::RELIEF_NONE);
  cancel_.signal_clicked().connect([this] { cancelSelection(); });
  count_.set_hexpand(true);
  send_.get_style_context()->add_class("suggested-action");
  send_.signal_clicked().connect([this] { send(); });
  sendSpinner_.set_size_request(16, 16);
  selectionBar_.set_margin_start(8);
  selectionBar_.set_margin_end(8);
  selectionBar_.set_margin_top(4);
  selectionBar_.pack_start(cancel_, Gtk::PACK_SHRINK);
  selectionBar_.pack_start(count_, Gtk::PACK_EXPAND_WIDGET);
  selectionBar_.pack_start(send_, Gtk::PACK_SHRINK);
  pack_start(selectionBar_, Gtk::PACK_SHRINK);

  filterBar_.onFilterChanged = [this](UtGalleryMediaFilter f) { setFilter(f); };
  filterBar_.setBrowse(config_.browse);
  pack_start(filterBar_, Gtk::PACK_SHRINK);

  loadingSpinner_.set_size_request(28, 28);
  loadingSpinner_.set_halign(Gtk::ALIGN_CENTER);
  loadingSpinner_.set_valign(Gtk::ALIGN_CENTER);
  loadingSpinner_.start();
  body_.add(loadingSpinner_, "loading");
  empty_.get_style_context()->add_class("dim-label");
  empty_.set_valign(Gtk::ALIGN_CENTER);
  body_.add(empty_, "empty");
  grid_.set_row_spacing(2);
  grid_.set_column_spacing(2);
  grid_.set_column_homogeneous(true);
  grid_.set_valign(Gtk::ALIGN_START);
  grid_.set_margin_bottom(8);  // room below the last row (no bottom safe area on X11)
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll_.add(grid_);
  // More tiles as the grid nears its end: a large gallery does not make thousands at once.
  scroll_.get_vadjustment()->signal_value_changed().connect([this] {
    auto adj = scroll_.get_vadjustment();
    // Acts once no more than a page is left below the view: with a page of 600 and a height of
    // 4000 that is from 2800 on. It asks for 60 more tiles, which ensureTiles() caps at the
    // visible items.
    if (adj->get_value() + adj->get_page_size() * 2 >= adj->get_upper()) ensureTiles(tiles_.size() + kColumns * kRowsPerBatch);
  });
  body_.add(scroll_, "grid");
  body_.set_vexpand(true);
  pack_start(body_, Gtk::PACK_EXPAND_WIDGET);

  // show_all comes first for two reasons: a Gtk::Stack switches only to a visible child, and with
  // no_show_all already set the selection bar's children would stay hidden. The flag then keeps a
  // parent's later show_all from revealing the bar.
  show_all();
  selectionBar_.set_no_show_all(true);
  refreshBars();
  refreshVisible();
  // Started last, so shown() finds the widgets built whenever the feed calls it.
  feed_.start();
}

UtGalleryPickerPanel::~UtGalleryPickerPanel() {
  windowResized_.disconnect();
  // Tiles and spacers are made with plain new, not managed, so the panel owns them and must delete
  // them.
  for (auto* t : tiles_) delete t;
  for (auto* sp : spacers_) delete sp;
}

// The height waits for mapping, as the panel is in no window yet while it is constructed.
void UtGalleryPickerPanel::on_map() {
  Gtk::Box::on_map();
  followWindowHeight();
}

void UtGalleryPickerPanel::followWindowHeight() {
  if (!config_.fullScreen) followWindowShare(*this, kScreenShare, windowResized_);
}

bool UtGalleryPickerPanel::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  paintGalleryPanelBackground(*this, cr, config_.fullScreen);
  return Gtk::Box::on_draw(cr);
}

void UtGalleryPickerPanel::shown(const std::vector<UtGalleryItem>&) { refreshVisible(); }

void UtGalleryPickerPanel::setFilter(UtGalleryMediaFilter filter) {
  filter_ = filter;
  filterBar_.setFilter(filter);
  refreshVisible();
}

void UtGalleryPickerPanel::refreshVisible() {
  visible_ = utGalleryVisibleItems(feed_.items(), filter_);
  if (feed_.loading()) {
    body_.set_visible_child("loading");
  } else if (visible_.empty()) {
    empty_.set_text(filter_ == UtGalleryMediaFilter::all      ? "No photos or videos found"
                    : filter_ == UtGalleryMediaFilter::images ? "No photos found"
                                                              : "No videos found");
    body_.set_visible_child("empty");
  } else {
    body_.set_visible_child("grid");
  }
  // Tiles are kept and given their new items; what is beyond the new count goes.
  const std::size_t want = std::min(visible_.size(), std::max(tiles_.size(), std::size_t(kColumns * kRowsPerBatch)));
  // A first fill with 200 items wants 60 tiles; with 120 tiles made and a filter that leaves 75
  // items, want is 75 and 45 tiles go. They must go before the next loop, which reads visible_[i]
  // for each tile.
  while (tiles_.size() > want) {
    grid_.remove(*tiles_.back());
    delete tiles_.back();
    tiles_.pop_back();
  }
  for (std::size_t i = 0; i < tiles_.size(); ++i) tiles_[i]->setItem(visible_[i]);
  ensureTiles(want);
  refreshLooks();
}

void UtGalleryPickerPanel::ensureTiles(std::size_t count) {
  count = std::min(count, visible_.size());
  while (tiles_.size() < count) {
    const std::size_t i = tiles_.size();
    auto* tile = new UtGalleryThumbTile(visible_[i], 0);
    // The item is read at the tap, since refreshVisible() gives existing tiles new items.
    tile->setOnTap([this, tile] { tapItem(tile->item()); });
    // Row by row: tile 7 lands in column 1 of row 2, counted from 0.
    grid_.attach(*tile, static_cast<int>(i % kColumns), static_cast<int>(i / kColumns));
    tile->show_all();
    tiles_.push_back(tile);
  }
  for (auto* sp : spacers_) {
    grid_.remove(*sp);
    delete sp;
  }
  spacers_.clear();
  // One tile gets spacers in columns 1 and 2, two tiles get one in column 2; an empty grid or a
  // full first row gets none.
  for (std::size_t col = tiles_.size(); col > 0 && col < kColumns; ++col) {
    auto* spacer = new Gtk::Box();
    spacer->set_hexpand(true);
    grid_.attach(*spacer, static_cast<int>(col), 0);
    spacer->show();
    spacers_.push_back(spacer);
  }
  refreshLooks();
}

UtGalleryThumbTile* UtGalleryPickerPanel::tileFor(const std::string& path) const {
  for (auto* t : tiles_)
    if (t->item().path == path) return t;
  return nullptr;
}

void UtGalleryPickerPanel::refreshLooks() {
  for (auto* t : tiles_) {
    const auto& path = t->item().path;
    UtGalleryThumbTile::Look look;
    look.selected = std::find(selected_.begin(), selected_.end(), path) != selected_.end();
    look.selectionMode = selecting_;
    look.busy = opening_ && *opening_ == path;
    t->setLook(look);
  }
}

void UtGalleryPickerPanel::refreshBars() {
  selectionBar_.set_visible(selecting_);
  showGallerySelection({count_, cancel_, send_, sendSpinner_}, selected_.size(), kMaxSelection, sending_, config_.sendLabel);
  // "Select more" only outside selection mode.
  if (selecting_) filterBar_.setSelectMore({});
  else filterBar_.setSelectMore([this] { selectMore(); });
}

void UtGalleryPickerPanel::selectMore() {
  dismissOnScreenKeyboards(*this);
  selecting_ = true;
  selected_.clear();
  refreshBars();
  refreshLooks();
}

void UtGalleryPickerPanel::cancelSelection() {
  selecting_ = false;
  selected_.clear();
  refreshBars();
  refreshLooks();
}

// Erasing keeps the order of the rest: A, B, C without B is A, C, and B picked again goes last.
// Dropping the last pick also ends selection mode. With 20 picked, a further path is ignored, but
// picked ones can still be dropped.
void UtGalleryPickerPanel::toggle(const std::string& path) {
  auto it = std::find(selected_.begin(), selected_.end(), path);
  if (it != selected_.end()) {
    selected_.erase(it);
    if (selected_.empty()) selecting_ = false;
  } else if (selected_.size() < kMaxSelection) {
    selected_.push_back(path);
  }
  refreshBars();
  refreshLooks();
}

void UtGalleryPickerPanel::tapItem(const UtGalleryItem& item) {
  if (opening_ || sending_) return;
  if (selecting_) {
    toggle(item.path);
    return;
  }
  // Set before the task is spawned, so that the reset in runOpen() can only follow it.
  opening_ = item.path;
  refreshLooks();
  tasks_.spawn(runOpen(item));
}

// Takes the item by value, because its tile can be refilled or deleted while the task waits. A
// failure is held until opening_ is cleared and then rethrown; otherwise the panel would go on
// ignoring taps.
platform::Task<void> UtGalleryPickerPanel::runOpen(UtGalleryItem item) {
  std::exception_ptr failure;
  try {
    auto open = config_.open ? config_.open(item) : platform::readyTask();
    co_await std::move(open);
  } catch (...) {
    failure = std::current_exception();
  }
  opening_.reset();
  refreshLooks();
  if (failure) std::rethrow_exception(failure);
}

void UtGalleryPickerPanel::send() {
  if (selected_.empty() || sending_) return;
  // Pick order, each path replaced by its item among those the filter shows now.
  std::vector<UtGalleryItem> items;
  for (const auto& path : selected_) {
    auto it = std::find_if(visible_.begin(), visible_.end(), [&path](const UtGalleryItem& i) { return i.path == path; });
    if (it != visible_.end()) items.push_back(*it);
  }
  sending_ = true;
  refreshBars();
  tasks_.spawn(runSend(std::move(items)));
}

platform::Task<void> UtGalleryPickerPanel::runSend(std::vector<UtGalleryItem> items) {
  std::exception_ptr failure;
  try {
    auto send = config_.send ? config_.send(std::move(items)) : platform::readyTask();
    co_await std::move(send);
  } catch (...) {
    failure = std::current_exception();
  }
  // Success and failure both end selection mode with nothing picked, and only then does a failure
  // leave the task; with sending_ still set, taps and further sends would stay blocked.
  sending_ = false;
  selecting_ = false;
  selected_.clear();
  refreshBars();
  refreshLooks();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vantrel
