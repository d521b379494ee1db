/*
 * Lays out media entries as a filter card, a mosaic of the latest ones and a grid per day, inside
 * one vertically scrolling window. update() takes the whole list each time and picks the cheapest
 * way to show it: append the new tail, swap only the footer, or rebuild everything. The built*
 * members record what the current widgets were made from, and the last* members point at the day
 * section that can still grow. Tiles report clicks through the view's callbacks, while scrolling
 * near the end asks for more through latch_. A change of width is handled by a rebuild from an
 * idle handler.
 */
#include "application/widgets/media/media_library_view.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/grid.h>
#include <gtkmm/image.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include <cmath>
#include <map>

#include "application/widgets/kit/container_children.h"
#include "application/core/shell/time_format.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

// Rows per grid block of a day's run.
constexpr int kRowsPerBlock = 8;

// The same accent as #7C6FF0 in kCss, in cairo's 0 to 1 range. The mark is drawn by hand, so a new
// accent has to be set in both places.
constexpr double kAccentR = 0x7C / 255.0, kAccentG = 0x6F / 255.0, kAccentB = 0xF0 / 255.0;

const char* kCss = R"(
.media-library-card { background: rgba(255,255,255,0.9); border: 1px solid #E8E4F4; border-radius: 18px; padding: 12px; }
.media-library-badge { background-image: linear-gradient(135deg, #7C6FF0, #6FB1F0); border-radius: 12px; color: white; }
.media-library-totals { font-weight: bold; font-size: 15px; }
.media-library-pill { border-radius: 999px; background: rgba(255,255,255,0.72); border: 1px solid #E8E4F4; color: #2A2440; padding: 4px 8px; }
.media-library-pill image { color: #7C6FF0; }
.media-library-pill.active { background: #7C6FF0; color: white; border-color: #7C6FF0; }
.media-library-pill.active image { color: white; }
.media-library-bar { background-image: linear-gradient(180deg, #7C6FF0, #6FB1F0); border-radius: 2px; min-width: 4px; }
.media-library-title { font-weight: bold; font-size: 15px; }
.media-library-chip { color: #7C6FF0; background: rgba(124,111,240,0.1); border-radius: 999px; padding: 1px 8px; font-size: 12px; }
.media-library-tile { background: white; border: 1px solid rgba(124,111,240,0.1); border-radius: 15px; box-shadow: 0 4px 10px rgba(124,111,240,0.07); }
.media-library-tile.spotlight { border-radius: 20px; }
.media-library-tile.ticked { border: 3px solid #7C6FF0; box-shadow: 0 4px 14px rgba(124,111,240,0.18); }
.media-library-video-badge { background: rgba(36,27,63,0.76); border-radius: 999px; color: white; padding: 4px; }
)";

// Scroll positions per storage key, for a view rebuilt in the same place.
std::map<std::string, double>& savedOffsets() {
  // Lives until the process ends and is shared by all views, so two views with one storage key
  // overwrite each other's position.
  static std::map<std::string, double> offsets;
  return offsets;
}

Gtk::Label* styledLabel(const std::string& text, const char* cssClass) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->set_xalign(0);
  l->set_ellipsize(Pango::ELLIPSIZE_END);
  if (cssClass) l->get_style_context()->add_class(cssClass);
  return l;
}

}  // namespace

// The selection mark: a filled accent circle with a check when ticked, else an empty white ring.
class MediaLibraryView::Tile::Mark : public Gtk::DrawingArea {
 public:
  explicit Mark(int size) : size_(size) { set_size_request(size, size); }
  void setTicked(bool ticked) {
    ticked_ = ticked;
    queue_draw();
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    // The margin of 1.5 leaves room for the shadow and the ring. At size 23, c is 11.5 and r is
    // 10: the shadow, one pixel lower, ends at 22.5 and the 2 px ring at 22.5 too, both inside the
    // widget.
    const double r = size_ / 2.0 - 1.5, c = size_ / 2.0;
    cr->arc(c, c + 1, r, 0, 2 * M_PI);
    cr->set_source_rgba(0, 0, 0, 0.18);
    cr->fill();
    cr->arc(c, c, r, 0, 2 * M_PI);
    if (ticked_) {
      cr->set_source_rgb(kAccentR, kAccentG, kAccentB);
      cr->fill();
      cr->set_source_rgb(1, 1, 1);
      cr->set_line_width(2.2);
      cr->move_to(c - r * 0.45, c);
      cr->line_to(c - r * 0.1, c + r * 0.35);
      cr->line_to(c + r * 0.5, c - r * 0.35);
      cr->stroke();
    } else {
      cr->set_source_rgba(1, 1, 1, 0.35);
      // The path is kept because the ring is stroked along the same circle.
      cr->fill_preserve();
      cr->set_source_rgb(1, 1, 1);
      cr->set_line_width(2);
      cr->stroke();
    }
    return true;
  }

 private:
  int size_;
  bool ticked_ = false;
};

// The picture may be null, which leaves an empty card. The badge and the mark are overlays, so
// they take no room from the picture.
MediaLibraryView::Tile::Tile(MediaLibraryView& view, MediaLibraryEntry entry, bool spotlight, Gtk::Widget* picture)
    : view_(view), entry_(std::move(entry)), spotlight_(spotlight), frame_(Gtk::ORIENTATION_VERTICAL, 0) {
  set_name("MediaLibraryTile");
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  frame_.get_style_context()->add_class("media-library-tile");
  if (spotlight_) frame_.get_style_context()->add_class("spotlight");
  if (picture) {
    picture->set_hexpand(true);
    picture->set_vexpand(true);
    frame_.pack_start(*picture, Gtk::PACK_EXPAND_WIDGET);
  }
  overlay_.add(frame_);
  if (entry_.isVideo()) {
    auto* badge = Gtk::make_managed<Gtk::Image>();
    badge->set_from_icon_name("media-playback-start-symbolic", Gtk::ICON_SIZE_BUTTON);
    badge->set_pixel_size(spotlight_ ? 17 : 14);
    badge->get_style_context()->add_class("media-library-video-badge");
    badge->set_halign(Gtk::ALIGN_START);
    badge->set_valign(Gtk::ALIGN_START);
    badge->set_margin_start(8);
    badge->set_margin_top(8);
    overlay_.add_overlay(*badge);
  }
  mark_ = Gtk::make_managed<Mark>(spotlight_ ? 27 : 23);
  mark_->set_halign(Gtk::ALIGN_END);
  mark_->set_valign(Gtk::ALIGN_START);
  mark_->set_margin_end(7);
  mark_->set_margin_top(7);
  // The later show_all() calls on the tile and on the sections would otherwise reveal the mark
  // outside selection mode; setLook() alone decides on its visibility.
  mark_->set_no_show_all(true);
  overlay_.add_overlay(*mark_);
  add(overlay_);
  hold_ = Gtk::GestureLongPress::create(*this);
  hold_->signal_pressed().connect([this](double x, double y) {
    // Remembered until the next press so that the release ending this hold does not count as a tap
    // as well.
    longPressed_ = true;
    longPress(x, y);
  });
}

void MediaLibraryView::Tile::setLook(bool selectionMode, bool selected) {
  selectionMode_ = selectionMode;
  // Outside selection mode no tile is ticked, even if the owner still reports its entry as
  // selected.
  selected_ = selectionMode && selected;
  auto ctx = frame_.get_style_context();
  if (selected_)
    ctx->add_class("ticked");
  else
    ctx->remove_class("ticked");
  mark_->setTicked(selected_);
  mark_->set_visible(selectionMode);
}

// In selection mode a tap toggles the entry. Otherwise it opens the entry together with the list
// as filtered at this moment, not the list from when the tile was built.
void MediaLibraryView::Tile::tap() {
  if (view_.selectionMode_) {
    if (view_.callbacks_.onToggleSelect) view_.callbacks_.onToggleSelect(entry_.id);
  } else if (view_.callbacks_.onOpen) {
    view_.callbacks_.onOpen(entry_, view_.visibleEntries());
  }
}

void MediaLibraryView::Tile::secondaryClick(double x, double y) {
  if (view_.selectionMode_) return;
  if (view_.callbacks_.onMenu) view_.callbacks_.onMenu(entry_, *this, x, y);
}

// Holding does the same as a tap in selection mode and the same as a secondary click outside it.
void MediaLibraryView::Tile::longPress(double x, double y) {
  if (view_.selectionMode_) {
    if (view_.callbacks_.onToggleSelect) view_.callbacks_.onToggleSelect(entry_.id);
  } else if (view_.callbacks_.onMenu) {
    view_.callbacks_.onMenu(entry_, *this, x, y);
  }
}

bool MediaLibraryView::Tile::on_button_press_event(GdkEventButton* event) {
  // GDK sends a double click as an extra event besides the plain presses. It is swallowed here so
  // that it neither opens the menu again nor resets the press state.
  if (event->type != GDK_BUTTON_PRESS) return true;
  if (event->button == 3) {
    secondaryClick(event->x, event->y);
    return true;
  }
  if (event->button == 1) {
    pressed_ = true;
    longPressed_ = false;
  }
  return false;
}

bool MediaLibraryView::Tile::on_button_release_event(GdkEventButton* event) {
  if (event->button != 1 || !pressed_) return false;
  pressed_ = false;
  // The hold has already acted. In selection mode a tap on top of it would toggle the entry a
  // second time and undo the first.
  if (longPressed_) return true;
  // A release outside the tile cancels the tap, so a press can be taken back by dragging away.
  if (event->x >= 0 && event->y >= 0 && event->x < get_allocated_width() && event->y < get_allocated_height()) tap();
  return true;
}

MediaLibraryView::MediaLibraryView(std::string storageKey, MediaLibraryLabels labels, MediaLibraryCallbacks callbacks,
                                   double bottomPadding)
    : storageKey_(std::move(storageKey)),
      labels_(std::move(labels)),
      callbacks_(std::move(callbacks)),
      bottomPadding_(bottomPadding) {
  installStyleSheetOnce(kCss);
  set_name("MediaLibraryView");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  buildFilterBar();
  content_.pack_start(filterCard_, Gtk::PACK_SHRINK);
  content_.pack_start(sections_, Gtk::PACK_SHRINK);
  add(content_);
  // Every move of the scroll position is stored, then checked for whether more entries are due.
  get_vadjustment()->signal_value_changed().connect([this] {
    savedOffsets()[storageKey_] = get_vadjustment()->get_value();
    onScrolled();
  });
  get_vadjustment()->signal_changed().connect([this] {
    // The content's first layout: the position stored for this key comes back.
    if (auto it = savedOffsets().find(storageKey_); it != savedOffsets().end() && restorePending_) {
      // The range must reach the stored position, or set_value() would clamp it. With 900 stored
      // and a page of 600, upper has to be at least 1500; until then the flag stays set and the
      // next change of the range tries again.
      if (get_vadjustment()->get_upper() - get_vadjustment()->get_page_size() >= it->second) {
        restorePending_ = false;
        get_vadjustment()->set_value(it->second);
      }
    }
  });
  restorePending_ = savedOffsets().count(storageKey_) > 0;
  content_.show_all();
}

// A pending relayout handler captures this and must not run after the view is gone.
MediaLibraryView::~MediaLibraryView() { relayout_.disconnect(); }

void MediaLibraryView::buildFilterBar() {
  filterCard_.get_style_context()->add_class("media-library-card");
  filterCard_.set_margin_start(12);
  filterCard_.set_margin_end(12);
  filterCard_.set_margin_top(8);
  filterCard_.set_margin_bottom(4);
  auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  auto* badge = Gtk::make_managed<Gtk::Image>();
  badge->set_from_icon_name("view-grid-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  badge->set_size_request(42, 42);
  badge->get_style_context()->add_class("media-library-badge");
  top->pack_start(*badge, Gtk::PACK_SHRINK);
  auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  lines->set_valign(Gtk::ALIGN_CENTER);
  totals_.set_xalign(0);
  totals_.get_style_context()->add_class("media-library-totals");
  breakdown_.set_xalign(0);
  breakdown_.get_style_context()->add_class("dim-label");
  lines->pack_start(totals_, Gtk::PACK_SHRINK);
  lines->pack_start(breakdown_, Gtk::PACK_SHRINK);
  top->pack_start(*lines, Gtk::PACK_EXPAND_WIDGET);
  filterCard_.pack_start(*top, Gtk::PACK_SHRINK);
  auto* pills = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  pills->set_homogeneous(true);
  // The entries point into labels_, which the constructor has filled before it calls this method.
  const struct {
    MediaLibraryFilter f;
    const std::string* label;
    const char* icon;
  } defs[] = {{MediaLibraryFilter::all, &labels_.all, "view-app-grid-symbolic"},
              {MediaLibraryFilter::photos, &labels_.photos, "image-x-generic-symbolic"},
              {MediaLibraryFilter::videos, &labels_.videos, "video-x-generic-symbolic"}};
  for (const auto& d : defs) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    row->set_halign(Gtk::ALIGN_CENTER);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(d.icon, Gtk::ICON_SIZE_BUTTON);
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    row->pack_start(*styledLabel(*d.label, nullptr), Gtk::PACK_SHRINK);
    b->add(*row);
    b->set_relief(Gtk::RELIEF_NONE);
    b->get_style_context()->add_class("media-library-pill");
    const MediaLibraryFilter f = d.f;
    b->signal_clicked().connect([this, f] { selectFilter(f); });
    // The filter's numeric value is the index, and rebuild() walks indexes 0 to 2 to mark the
    // active pill, so the three filters must have exactly these values.
    pills_[static_cast<int>(f)] = b;
    pills->pack_start(*b, Gtk::PACK_EXPAND_WIDGET);
  }
  filterCard_.pack_start(*pills, Gtk::PACK_SHRINK);
}

void MediaLibraryView::update(std::vector<MediaLibraryEntry> entries, bool selectionMode,
                              std::function<void()> onLoadMore, bool loadingMore) {
  // The members are set before anything is built, because visibleEntries(), makeTile() and
  // addFooter() read them instead of taking arguments.
  entries_ = std::move(entries);
  selectionMode_ = selectionMode;
  onLoadMore_ = std::move(onLoadMore);
  loadingMore_ = loadingMore;
  latch_.onUpdate(entries_.size(), loadingMore_);
  // Growth is tried first, as it keeps every built tile. If it refuses, it has changed nothing, so
  // the paths below start from an intact view.
  if (appendGrowth(visibleEntries())) {
    updateTotals();
    return;
  }
  // The loading row comes and goes without rebuilding the tiles.
  if (!relayout_.connected() && lastRun_ && builtFilter_ == filter_ && builtSelection_ == selectionMode_ &&
      sameIds(visibleEntries())) {
    // The old footer widgets go before addFooter() puts new pointers in spinner_ and pad_.
    if (spinner_) discardChild(sections_, *spinner_);
    if (pad_) discardChild(sections_, *pad_);
    addFooter();
    updateTotals();
    return;
  }
  rebuild();
}

bool MediaLibraryView::sameIds(const std::vector<MediaLibraryEntry>& visible) const {
  if (visible.size() != builtIds_.size()) return false;
  for (std::size_t i = 0; i < visible.size(); ++i)
    if (visible[i].id != builtIds_[i]) return false;
  return true;
}

// Updates the ticks on the existing tiles without rebuilding them. Without an isSelected callback
// every tile counts as unselected.
void MediaLibraryView::refreshSelection() {
  for (auto* t : tiles_)
    t->setLook(selectionMode_, callbacks_.isSelected && callbacks_.isSelected(t->entry().id));
}

void MediaLibraryView::selectFilter(MediaLibraryFilter filter) {
  if (filter == filter_) return;
  filter_ = filter;
  rebuild();
}

// The width left for tiles after the 12 px margins on both sides. Before the first allocation GTK
// reports a width of 1, so 360 is assumed and the result is 336. The lower bound of 1 keeps very
// narrow views from giving zero or negative sizes.
double MediaLibraryView::gridWidth() const {
  const int w = get_allocated_width();
  return std::max(1, (w > 1 ? w : 360) - 24);
}

void MediaLibraryView::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::ScrolledWindow::on_size_allocate(allocation);
  const double g = gridWidth();
  // Packs the column count and the rounded tile side into one number: three columns of 105 px give
  // 30105. A resize that changes neither needs no rebuild. rebuild() stores builtWidth_ by the
  // same formula; if the two differed, each allocation would ask for another rebuild.
  const int key = mediaLibraryColumns(g) * 10000 + static_cast<int>(std::lround(mediaLibraryTileSide(g)));
  if (key == builtWidth_ || relayout_.connected()) return;
  // A new width lays the tiles out again after this allocation, never inside it.
  relayout_ = Glib::signal_idle().connect([this] {
    rebuild();
    // Returning false removes the handler, so it runs once per request.
    return false;
  });
}

// Builds the header row and records its labels. Headers must be made in display order, since
// appendGrowth() takes the last entry of counts_ as the chip of the last day. Empty ids mean no
// select-all button, as for the mosaic's header.
Gtk::Box* MediaLibraryView::sectionHeader(const std::string& title, std::size_t count,
                                          const std::vector<std::string>& ids) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  row->set_margin_start(14);
  row->set_margin_end(12);
  row->set_margin_top(14);
  row->set_margin_bottom(8);
  auto* bar = Gtk::make_managed<Gtk::Box>();
  bar->set_size_request(4, 18);
  bar->set_valign(Gtk::ALIGN_CENTER);
  bar->get_style_context()->add_class("media-library-bar");
  row->pack_start(*bar, Gtk::PACK_SHRINK);
  auto* t = styledLabel(title, "media-library-title");
  row->pack_start(*t, Gtk::PACK_SHRINK);
  auto* chip = styledLabel(labels_.countLabel ? labels_.countLabel(count) : std::to_string(count), "media-library-chip");
  chip->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*chip, Gtk::PACK_SHRINK);
  titles_.push_back(t);
  counts_.push_back(chip);
  if (selectionMode_ && !ids.empty()) {
    auto* all = Gtk::make_managed<Gtk::Button>();
    all->set_image_from_icon_name("edit-select-all-symbolic", Gtk::ICON_SIZE_BUTTON);
    all->set_relief(Gtk::RELIEF_NONE);
    all->set_tooltip_text(labels_.selectAllTooltip);
    // The button keeps its own copy of the ids. It stays complete because sections grow in place
    // only outside selection mode, where this button does not exist.
    all->signal_clicked().connect([this, ids] {
      if (callbacks_.onSelectMany) callbacks_.onSelectMany(ids);
    });
    row->pack_end(*all, Gtk::PACK_SHRINK);
    selectAll_.push_back(all);
  }
  row->show_all();
  return row;
}

// Makes a tile, with its size in layout pixels and the thumbnail's cacheWidth scaled for the
// display. The new tile is added to tiles_, which refreshSelection() and tileOf() search, so
// rebuild() has to clear that list when it destroys the widgets.
MediaLibraryView::Tile* MediaLibraryView::makeTile(const MediaLibraryEntry& e, bool spotlight, int cacheWidth, double w,
                                                   double h) {
  Gtk::Widget* picture = callbacks_.thumbnailBuilder ? callbacks_.thumbnailBuilder(e, cacheWidth) : nullptr;
  auto* tile = Gtk::make_managed<Tile>(*this, e, spotlight, picture);
  // Rounding down keeps a row of tiles from asking for more than the width it was computed from.
  tile->set_size_request(static_cast<int>(std::floor(w)), static_cast<int>(std::floor(h)));
  // The picture inside expands; the tile keeps its size (the mosaic's packing stretches its own).
  tile->set_hexpand(false);
  tile->set_vexpand(false);
  tile->setLook(selectionMode_, callbacks_.isSelected && callbacks_.isSelected(e.id));
  tile->show_all();
  tiles_.push_back(tile);
  return tile;
}

// Lays out a list that must not be empty: one entry fills the width, otherwise the first stands
// large on the left and the others are stacked beside it.
Gtk::Widget* MediaLibraryView::mosaic(const std::vector<MediaLibraryEntry>& spotlight) {
  const double a = gridWidth();
  const double height = mediaLibrarySpotlightHeight(a + 24);
  const double dpr = std::max(1, get_scale_factor());
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  row->set_margin_start(12);
  row->set_margin_end(12);
  if (spotlight.size() == 1) {
    row->pack_start(*makeTile(spotlight[0], true, static_cast<int>(a * dpr), a, height), Gtk::PACK_EXPAND_WIDGET);
    return row;
  }
  // Flex 19 : 11 around the gap of 10.
  const double big = (a - 10) * 19 / 30, small = a - 10 - big;
  row->pack_start(*makeTile(spotlight[0], true, static_cast<int>(0.64 * a * dpr), big, height), Gtk::PACK_SHRINK);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  column->set_homogeneous(true);
  // Three entries share the height around a gap of 10, so a height of 210 leaves 100 for each of
  // the two small tiles; a single small tile gets the full height.
  const double each = spotlight.size() == 3 ? (height - 10) / 2 : height;
  for (std::size_t i = 1; i < spotlight.size(); ++i)
    column->pack_start(*makeTile(spotlight[i], true, static_cast<int>(0.36 * a * dpr), small, each),
                       Gtk::PACK_EXPAND_WIDGET);
  row->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
  return row;
}

void MediaLibraryView::updateTotals() {
  // Counted over all entries, not the filtered ones, so switching the filter leaves the totals as
  // they are.
  const auto counts = mediaLibraryCounts(entries_);
  totals_.set_text(std::to_string(counts.total) + " " + labels_.itemsWord);
  breakdown_.set_text(std::to_string(counts.photos) + " " + labels_.photos + " · " + std::to_string(counts.videos) + " " +
                      labels_.videos);
}

void MediaLibraryView::addDaySection(Timestamp day, const std::vector<MediaLibraryEntry>& entries) {
  std::vector<std::string> ids;
  for (const auto& e : entries) ids.push_back(e.id);
  const std::string title = labels_.dayLabel ? labels_.dayLabel(day) : std::string();
  sections_.pack_start(*sectionHeader(title, entries.size(), ids), Gtk::PACK_SHRINK);
  auto* run = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  run->set_margin_start(12);
  run->set_margin_end(12);
  run->set_halign(Gtk::ALIGN_START);
  // The run and its grids are shown one by one because appendGrowth() adds them without a later
  // show_all().
  run->show();
  sections_.pack_start(*run, Gtk::PACK_SHRINK);
  // From here on this section is the one that grows. Clearing lastBlock_ makes the first entry
  // start a fresh grid instead of landing in the previous day's.
  lastDay_ = day;
  lastRun_ = run;
  lastBlock_ = nullptr;
  lastGridCount_ = 0;
  for (const auto& e : entries) appendToLastSection(e);
}

// Places one entry in the next free cell of the last day; addDaySection() must have set lastRun_
// before. The first fill and later growth both come through here, so they give the same layout.
void MediaLibraryView::appendToLastSection(const MediaLibraryEntry& e) {
  const double g = gridWidth();
  const int cols = mediaLibraryColumns(g);
  const double side = mediaLibraryTileSide(g);
  const int cacheWidth = mediaLibraryGridCacheWidth(g, std::max(1, get_scale_factor()));
  // With three columns a block holds 24 tiles. When lastGridCount_ is 24 a second block starts,
  // and at 28 the position within it is 4, which is column 1 of row 1.
  const std::size_t perBlock = static_cast<std::size_t>(cols) * kRowsPerBlock;
  if (!lastBlock_ || lastGridCount_ % perBlock == 0) {
    // The run's spacing matches the grid's, so blocks read as one grid.
    lastBlock_ = Gtk::make_managed<Gtk::Grid>();
    lastBlock_->set_row_spacing(10);
    lastBlock_->set_column_spacing(10);
    lastBlock_->set_halign(Gtk::ALIGN_START);
    lastBlock_->show();
    lastRun_->pack_start(*lastBlock_, Gtk::PACK_SHRINK);
  }
  const std::size_t at = lastGridCount_ % perBlock;
  lastBlock_->attach(*makeTile(e, false, cacheWidth, side, side), static_cast<int>(at % cols),
                     static_cast<int>(at / cols));
  ++lastGridCount_;
}

// Adds the loading spinner, if one is due, and then the bottom padding. Callers must have removed
// the old footer and added all sections, because both widgets are packed at the end.
void MediaLibraryView::addFooter() {
  spinner_ = nullptr;
  if (loadingMore_) {
    auto* spin = Gtk::make_managed<Gtk::Spinner>();
    spin->set_size_request(24, 24);
    spin->set_halign(Gtk::ALIGN_CENTER);
    spin->set_margin_top(12);
    spin->start();
    spin->show();
    sections_.pack_start(*spin, Gtk::PACK_SHRINK);
    spinner_ = spin;
  }
  pad_ = Gtk::make_managed<Gtk::Box>();
  pad_->set_size_request(-1, static_cast<int>(bottomPadding_));
  pad_->show();
  sections_.pack_start(*pad_, Gtk::PACK_SHRINK);
}

// Adds only the new tail and returns true, or returns false before touching any widget.
bool MediaLibraryView::appendGrowth(const std::vector<MediaLibraryEntry>& visible) {
  // Only a page added below what is built, with the same look: the built tiles stay.
  if (relayout_.connected() || selectionMode_ || !lastRun_ || builtFilter_ != filter_ || builtSelection_ ||
      visible.size() <= builtIds_.size() || builtIds_.size() < kMediaLibrarySpotlightCount)
    return false;
  // The built ids must be an unchanged prefix of the new list; an insertion, removal or reordering
  // among them needs a rebuild.
  for (std::size_t i = 0; i < builtIds_.size(); ++i)
    if (visible[i].id != builtIds_[i]) return false;
  if (spinner_) discardChild(sections_, *spinner_);
  if (pad_) discardChild(sections_, *pad_);
  pad_ = nullptr;
  std::vector<MediaLibraryEntry> run;
  std::optional<Timestamp> runDay;
  auto flush = [&] {
    if (!run.empty()) addDaySection(*runDay, run);
    run.clear();
  };
  for (std::size_t i = builtIds_.size(); i < visible.size(); ++i) {
    const Timestamp day = localMidnightOf(visible[i].createdAt);
    // Entries of the last built day join its grid until another day begins; the rest are gathered
    // into one section per day. If that day is the 5th and the page brings 5th, 5th, 4th, 4th, two
    // tiles are appended and one section of two is added.
    if (run.empty() && day == lastDay_) {
      appendToLastSection(visible[i]);
      counts_.back()->set_text(labels_.countLabel ? labels_.countLabel(lastGridCount_) : std::to_string(lastGridCount_));
      continue;
    }
    if (runDay && *runDay != day) flush();
    runDay = day;
    run.push_back(visible[i]);
  }
  // The last gathered day has no following entry to trigger its flush.
  flush();
  addFooter();
  // Extended only at the end, since its size marks where the new entries start in the loops above.
  for (std::size_t i = builtIds_.size(); i < visible.size(); ++i) builtIds_.push_back(visible[i].id);
  return true;
}

void MediaLibraryView::rebuild() {
  // This build already uses the current width, so a relayout still waiting would only repeat it.
  relayout_.disconnect();
  const double g = gridWidth();
  builtWidth_ = mediaLibraryColumns(g) * 10000 + static_cast<int>(std::lround(mediaLibraryTileSide(g)));
  const double offset = get_vadjustment()->get_value();
  updateTotals();
  for (int i = 0; i < 3; ++i) {
    auto ctx = pills_[i]->get_style_context();
    if (static_cast<int>(filter_) == i)
      ctx->add_class("active");
    else
      ctx->remove_class("active");
  }
  // This destroys the widgets behind all the raw pointers below, which is why the lists are
  // emptied and the section pointers reset before anything new is built.
  discardChildren(sections_);
  tiles_.clear();
  titles_.clear();
  counts_.clear();
  selectAll_.clear();
  // Stays null if the filter leaves no day section, and update() then takes the full rebuild
  // again.
  lastRun_ = nullptr;
  lastBlock_ = nullptr;
  const auto visible = visibleEntries();
  const auto sections = buildMediaLibrarySections(visible);
  if (!sections.spotlight.empty()) {
    sections_.pack_start(*sectionHeader(labels_.latest, sections.spotlight.size(), {}), Gtk::PACK_SHRINK);
    sections_.pack_start(*mosaic(sections.spotlight), Gtk::PACK_SHRINK);
  }
  for (const auto& day : sections.days) addDaySection(day.day, day.entries);
  addFooter();
  builtIds_.clear();
  for (const auto& e : visible) builtIds_.push_back(e.id);
  builtFilter_ = filter_;
  builtSelection_ = selectionMode_;
  sections_.show_all();
  refreshSelection();
  // Puts back the position read before the sections were replaced, within the range the adjustment
  // allows.
  get_vadjustment()->set_value(offset);
}

std::vector<std::string> MediaLibraryView::sectionTitles() const {
  std::vector<std::string> out;
  for (auto* l : titles_) out.push_back(l->get_text());
  return out;
}

std::vector<std::string> MediaLibraryView::sectionCounts() const {
  std::vector<std::string> out;
  for (auto* l : counts_) out.push_back(l->get_text());
  return out;
}

// Returns null for an id that has no tile, for example because the current filter hides it.
MediaLibraryView::Tile* MediaLibraryView::tileOf(const std::string& id) const {
  for (auto* t : tiles_)
    if (t->entry().id == id) return t;
  return nullptr;
}

bool MediaLibraryView::spinnerShown() const { return spinner_ != nullptr; }

void MediaLibraryView::onScrolled() {
  auto adj = get_vadjustment();
  if (adj->get_upper() <= 0 || !get_realized()) return;  // not laid out yet
  // The height still hidden under the viewport: with upper 3000, value 1800 and a page of 800 it
  // is 400. latch_ decides from this and the loading state whether to ask for more.
  const double below = adj->get_upper() - (adj->get_value() + adj->get_page_size());
  if (latch_.onScroll(static_cast<bool>(onLoadMore_), loadingMore_, below)) onLoadMore_();
}

}  // namespace vantrel
