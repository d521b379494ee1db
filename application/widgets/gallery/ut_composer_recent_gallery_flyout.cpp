/*
 * A flyout of recent pictures in a three-column grid under a row of actions. The feed delivers
 * items to shown(), which updates the shared marks, rebuilds the tiles and calls refresh(). Taps
 * and buttons change the mode, the selected paths or the sending flag and then call refresh() too,
 * which derives the visible rows, tile looks and button states from them. A tap in normal mode
 * goes to picks_, one in drawing mode opens the preview, and one in selecting mode toggles a path
 * for sendSelected(). Pending and sent marks live in state shared outside this widget.
 */
#include "application/widgets/gallery/ut_composer_recent_gallery_flyout.h"

#include <gtkmm/drawingarea.h>

#include <algorithm>

#include "application/core/gallery/ubuntu_touch_pictures_gallery.h"
#include "application/widgets/gallery/ut_gallery_keyboards.h"
#include "application/widgets/gallery/ut_gallery_thumb_tile.h"
#include "application/widgets/kit/chat_wallpaper_chrome.h"
#include "application/widgets/kit/chrome_paint.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

constexpr unsigned kFlyoutGrey = 0xFFF2F2F7;
constexpr double kTileRadius = 10;

// A cell of the grid without an item: plain light grey, as high as it is wide.
class EmptyCell : public Gtk::DrawingArea {
 public:
  bool shrinkable = false;
  EmptyCell() {
    signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
      roundedRectPath(cr, 0, 0, get_allocated_width(), get_allocated_height(), kTileRadius);
      setSource(cr, rgba(UtComposerRecentGalleryFlyout::kEmptyCellGrey));
      cr->fill();
      return true;
    });
  }

 protected:
  // Makes GTK settle the width first and then ask for the height that goes with it, which is how
  // the cell becomes square.
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    minimum = 24;
    natural = 96;
  }
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
    // At a width of 110 the natural height is 110; the minimum is 110 too, or 24 when the cell may
    // shrink.
    minimum = shrinkable ? 24 : width;
    natural = width;
  }
  void get_preferred_height_vfunc(int& minimum, int& natural) const override {
    minimum = 24;
    natural = 96;
  }
};

// A text button that may narrow (its label ellipsised) so the row fits a phone's width.
void textButton(Gtk::Button& b, const char* text) {
  // The button owns this managed label and frees it.
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  b.add(*label);
  // Gives the full wording when the label is cut short.
  b.set_tooltip_text(text);
  b.set_relief(Gtk::RELIEF_NONE);
  b.set_can_focus(false);
  b.get_style_context()->add_class("ut-flyout-action");
}


bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// An empty cache is handed on as no value, not as an empty list.
std::optional<std::vector<UtGalleryItem>> cachedRecent() {
  const auto& cache = utFlyoutShared().recentCache;
  if (cache.empty()) return std::nullopt;
  return cache;
}

}  // namespace

// The callbacks given to feed_ and picks_ capture this and touch the grid and the buttons, so the
// feed is started as the constructor's last step, when all of these are set up.
UtComposerRecentGalleryFlyout::UtComposerRecentGalleryFlyout(UtRecentGalleryFlyoutConfig config)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      config_(std::move(config)),
      feed_([] { return UbuntuTouchPicturesGallery::loadRecent(static_cast<int>(kUtFlyoutItems)); },
            [this](const std::vector<UtGalleryItem>& items) { shown(items); }, cachedRecent()),
      picks_(config_.sendInBackground, [this] { refresh(); }) {
  get_style_context()->add_class("ut-recent-gallery-flyout");
  installStyleSheetOnce("button.ut-flyout-action { padding: 6px 2px; font-size: 13px; min-width: 0; }");
  set_app_paintable(true);
  set_margin_start(6);
  set_margin_end(6);
  set_margin_top(4);
  set_margin_bottom(6);
  // What the last flyout showed stands at once; its marks follow it.
  if (!feed_.loading()) utFlyoutPruneMarks(feed_.items());

  textButton(more_, "More photos");
  more_.signal_clicked().connect([this] {
    // The local copy keeps the callable alive until the call returns, even if config_ changes
    // meanwhile.
    if (auto run = config_.morePhotos) run();
  });
  textButton(selectMultiple_, "Select multiple");
  selectMultiple_.signal_clicked().connect([this] { selectMultiple(); });
  textButton(draw_, "Draw on it");
  draw_.signal_clicked().connect([this] { drawOnIt(); });
  textButton(browse_, "Browse files");
  browse_.signal_clicked().connect([this] {
    if (auto run = config_.browseFiles) run();
  });
  normalRow_.set_homogeneous(true);
  for (Gtk::Button* b : {&more_, &selectMultiple_, &draw_, &browse_}) normalRow_.pack_start(*b, Gtk::PACK_EXPAND_WIDGET);
  // The page names given here and below are the ones refresh() switches to; they have to match.
  actions_.add(normalRow_, "normal");

  textButton(cancel_, "Cancel");
  cancel_.signal_clicked().connect([this] { cancel(); });
  count_.set_hexpand(true);
  count_.set_ellipsize(Pango::ELLIPSIZE_END);
  send_.set_label("Send");
  send_.get_style_context()->add_class("suggested-action");
  send_.set_can_focus(false);
  send_.signal_clicked().connect([this] { sendSelected(); });
  sendSpinner_.set_size_request(16, 16);
  selectRow_.pack_start(cancel_, Gtk::PACK_SHRINK);
  selectRow_.pack_start(count_, Gtk::PACK_EXPAND_WIDGET);
  selectRow_.pack_start(send_, Gtk::PACK_SHRINK);
  actions_.add(selectRow_, "selecting");

  textButton(drawCancel_, "Cancel");
  drawCancel_.signal_clicked().connect([this] { cancel(); });
  hint_.set_text("Tap a photo to draw");
  hint_.set_hexpand(true);
  hint_.set_ellipsize(Pango::ELLIPSIZE_END);
  drawRow_.pack_start(drawCancel_, Gtk::PACK_SHRINK);
  drawRow_.pack_start(hint_, Gtk::PACK_EXPAND_WIDGET);
  actions_.add(drawRow_, "drawing");
  // The stack asks for the size of its current page, not that of its largest.
  actions_.set_homogeneous(false);
  pack_start(actions_, Gtk::PACK_SHRINK);

  loadingSpinner_.set_size_request(28, 28);
  loadingSpinner_.set_halign(Gtk::ALIGN_CENTER);
  loadingSpinner_.set_valign(Gtk::ALIGN_CENTER);
  loadingSpinner_.start();
  body_.add(loadingSpinner_, "loading");
  empty_.set_text("No photos or videos found");
  empty_.get_style_context()->add_class("dim-label");
  body_.add(empty_, "empty");
  grid_.set_row_spacing(kSpacing);
  grid_.set_column_spacing(kSpacing);
  grid_.set_row_homogeneous(true);
  grid_.set_column_homogeneous(true);
  body_.add(grid_, "grid");
  // A square that does not scroll, as large as the room allows.
  square_.set(0.5, 0.5, 1.0, false);
  square_.set_shadow_type(Gtk::SHADOW_NONE);
  square_.add(body_);
  pack_start(square_, Gtk::PACK_EXPAND_WIDGET);

  // A stack switches only to a child that is itself visible, so everything is shown before
  // refresh() picks the pages.
  show_all();
  rebuildGrid();
  refresh();
  feed_.start();
}

// Tiles and fillers are made with plain new and are not managed by the grid, so they are deleted
// here.
UtComposerRecentGalleryFlyout::~UtComposerRecentGalleryFlyout() {
  for (auto* t : tiles_) delete t;
  for (auto* f : fillers_) delete f;
}

// Zero or less means no cap. The flag goes to the cells that exist now; rebuildGrid() gives it to
// those made later.
void UtComposerRecentGalleryFlyout::setMaxHeight(int height) {
  if (height == maxHeight_) return;
  maxHeight_ = height;
  // Squeezed into a fixed room the cells may be less high than wide; on a card they stay square.
  for (auto* t : tiles_) t->setShrinkable(height > 0);
  for (auto* f : fillers_) static_cast<EmptyCell*>(f)->shrinkable = height > 0;
  queue_resize();
}

void UtComposerRecentGalleryFlyout::get_preferred_height_vfunc(int& minimum, int& natural) const {
  Gtk::Box::get_preferred_height_vfunc(minimum, natural);
  if (maxHeight_ > 0) {
    // The margins come on top of what is asked here.
    const int room = std::max(0, maxHeight_ - get_margin_top() - get_margin_bottom());
    // A cap of 300 with the margins of 4 and 6 leaves 290. Lowering both values to the same room
    // keeps the minimum from exceeding the natural height.
    minimum = std::min(minimum, room);
    natural = std::min(natural, room);
  }
}

// The same cap for the case where GTK asks with a known width; both requests need it, or the
// flyout could outgrow its room.
void UtComposerRecentGalleryFlyout::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  Gtk::Box::get_preferred_height_for_width_vfunc(width, minimum, natural);
  if (maxHeight_ > 0) {
    // The margins come on top of what is asked here.
    const int room = std::max(0, maxHeight_ - get_margin_top() - get_margin_bottom());
    minimum = std::min(minimum, room);
    natural = std::min(natural, room);
  }
}

// Over a wallpaper photo nothing is painted, so the picture shows through. The grey comes before
// the base class draws the children, or it would cover them.
bool UtComposerRecentGalleryFlyout::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  auto* frame = ChatWallpaperChrome::nearest(*this);
  if (!frame || !frame->photoShowing()) {
    setSource(cr, rgba(kFlyoutGrey));
    cr->rectangle(0, 0, get_allocated_width(), get_allocated_height());
    cr->fill();
  }
  return Gtk::Box::on_draw(cr);
}

void UtComposerRecentGalleryFlyout::shown(const std::vector<UtGalleryItem>& items) {
  // The shared marks and the tiles are brought up to date first, because refresh() reads both.
  utFlyoutShowRecent(items);
  rebuildGrid();
  refresh();
}

// Null when no tile shows the path. The pointer holds only until a rebuild deletes that tile.
UtGalleryThumbTile* UtComposerRecentGalleryFlyout::tileFor(const std::string& path) const {
  for (auto* t : tiles_)
    if (t->item().path == path) return t;
  return nullptr;
}

// Tiles are reused in place, so tile i stays in cell i and only its item changes. Surplus ones go
// from the back: from 5 tiles to 2 items, tiles 4, 3 and 2 are deleted. Fillers are removed up
// front, since new tiles may need their cells, and made anew for the cells left over.
void UtComposerRecentGalleryFlyout::rebuildGrid() {
  std::vector<UtGalleryItem> items = feed_.items();
  if (items.size() > kUtFlyoutItems) items.resize(kUtFlyoutItems);
  for (auto* f : fillers_) {
    grid_.remove(*f);
    delete f;
  }
  fillers_.clear();
  while (tiles_.size() > items.size()) {
    grid_.remove(*tiles_.back());
    delete tiles_.back();
    tiles_.pop_back();
  }
  for (std::size_t i = 0; i < kUtFlyoutItems; ++i) {
    // Cells fill row by row: index 5 lands in column 2 of row 1.
    const int col = static_cast<int>(i % 3), row = static_cast<int>(i / 3);
    if (i < tiles_.size()) {
      tiles_[i]->setItem(items[i]);
    } else if (i < items.size()) {
      auto* tile = new UtGalleryThumbTile(items[i], kTileRadius);
      tile->setShrinkable(maxHeight_ > 0);
      // The item is read when the tap comes, so a reused tile acts on what it shows then.
      tile->setOnTap([this, tile] { tapItem(tile->item()); });
      grid_.attach(*tile, col, row);
      tile->show_all();
      tiles_.push_back(tile);
    } else {
      auto* cell = new EmptyCell();
      cell->shrinkable = maxHeight_ > 0;
      grid_.attach(*cell, col, row);
      cell->show();
      fillers_.push_back(cell);
    }
  }
}

// Safe to repeat: it sets everything from the current state, and the spinner is swapped only when
// the button does not match sending_ yet. Any change to the mode, the selection or the sending
// flag needs this call to become visible.
void UtComposerRecentGalleryFlyout::refresh() {
  const auto& shared = utFlyoutShared();
  if (feed_.loading()) body_.set_visible_child("loading");
  else if (feed_.items().empty()) body_.set_visible_child("empty");
  else body_.set_visible_child("grid");
  for (auto* t : tiles_) {
    const auto& path = t->item().path;
    UtGalleryThumbTile::Look look;
    look.selected = contains(selected_, path);
    look.selectionMode = mode_ == Mode::selecting;
    look.busy = shared.pendingIds.count(path) > 0;
    look.sent = shared.sentIds.count(path) > 0;
    t->setLook(look);
  }
  actions_.set_visible_child(mode_ == Mode::normal ? "normal" : mode_ == Mode::selecting ? "selecting" : "drawing");
  count_.set_text(std::to_string(selected_.size()) + " selected");
  cancel_.set_sensitive(!sending_);
  send_.set_sensitive(!selected_.empty() && !sending_);
  if (sending_ && send_.get_child() != &sendSpinner_) {
    send_.remove();
    send_.add(sendSpinner_);
    sendSpinner_.show();
    sendSpinner_.start();
  } else if (!sending_ && send_.get_child() == &sendSpinner_) {
    sendSpinner_.stop();
    send_.remove();
    send_.set_label("Send");
  }
}

void UtComposerRecentGalleryFlyout::selectMultiple() {
  dismissOnScreenKeyboards(*this);
  // Each entry into this mode starts with an empty selection.
  mode_ = Mode::selecting;
  selected_.clear();
  refresh();
}

void UtComposerRecentGalleryFlyout::drawOnIt() {
  mode_ = Mode::drawing;
  selected_.clear();
  refresh();
}

void UtComposerRecentGalleryFlyout::cancel() {
  mode_ = Mode::normal;
  selected_.clear();
  refresh();
}

void UtComposerRecentGalleryFlyout::tapItem(const UtGalleryItem& item) {
  // Handled before the check for sent items, so a picture already sent can still be drawn on.
  // cancel() comes first, so drawing mode covers a single tap and the action row is back to normal
  // when the preview opens.
  if (mode_ == Mode::drawing) {
    cancel();
    tasks_.spawn(runPreview(item));
    return;
  }
  // In the other two modes a picture marked as sent does not react.
  if (utFlyoutShared().sentIds.count(item.path)) return;
  if (mode_ == Mode::selecting) {
    // Paths are kept in the order of the taps. Taking away the last one also leaves selecting
    // mode, and a tap beyond kUtFlyoutItems adds nothing.
    auto it = std::find(selected_.begin(), selected_.end(), item.path);
    if (it != selected_.end()) {
      selected_.erase(it);
      if (selected_.empty()) mode_ = Mode::normal;
    } else if (selected_.size() < kUtFlyoutItems) {
      selected_.push_back(item.path);
    }
    refresh();
    return;
  }
  picks_.pick(item);
}

// The item is taken by value because the coroutine can outlive the tile's item that tapItem() was
// given by reference.
platform::Task<void> UtComposerRecentGalleryFlyout::runPreview(UtGalleryItem item) {
  if (!config_.preview) co_return;
  auto open = config_.preview(std::move(item), true);
  co_await std::move(open);
}

void UtComposerRecentGalleryFlyout::sendSelected() {
  if (selected_.empty() || sending_) return;
  std::vector<UtGalleryItem> items;
  // Paths are turned back into the feed's current items in tap order; a path the feed no longer
  // lists is left out.
  for (const auto& path : selected_) {
    const auto& shown = feed_.items();
    auto it = std::find_if(shown.begin(), shown.end(), [&path](const UtGalleryItem& i) { return i.path == path; });
    if (it != shown.end()) items.push_back(*it);
  }
  // Set before the task starts, so the button is disabled at once and a second call returns early.
  sending_ = true;
  refresh();
  tasks_.spawn(runSelected(std::move(items)));
}

platform::Task<void> UtComposerRecentGalleryFlyout::runSelected(std::vector<UtGalleryItem> items) {
  // The exception is held back until the flyout has returned to normal mode with its buttons
  // usable, then thrown on to the task's owner. The selection is cleared after a failure as well
  // as after a success.
  std::exception_ptr failure;
  try {
    auto send = picks_.sendSelected(std::move(items));
    co_await std::move(send);
  } catch (...) {
    failure = std::current_exception();
  }
  sending_ = false;
  mode_ = Mode::normal;
  selected_.clear();
  refresh();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vantrel
