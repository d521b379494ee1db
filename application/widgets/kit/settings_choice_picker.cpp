/*
 * Lays out, draws and hit-tests a grid of labelled tiles addressed by index. tileRects holds the
 * geometry that both painting and pointer lookup read at the allocated width, and the height
 * request repeats its column and row arithmetic, so the two must change together. A press
 * remembers the tile under it, and a release on that same tile goes through tapTile to onTapped. A
 * tap leaves the tiles as they are; a new selection arrives only through setTiles.
 */
#include "application/widgets/kit/settings_choice_picker.h"

#include <cairomm/pattern.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>

#include "application/widgets/kit/app_theme.h"
#include "application/widgets/kit/chrome_paint.h"

namespace vantrel {

namespace {

constexpr double kTileHeight = 56;
constexpr double kGap = 8;

// Moves each channel the fraction t of its way to 1, so red 0.40 at t = 0.34 becomes 0.40 + 0.60 *
// 0.34 = 0.604. The result is opaque whatever the alpha of c.
Gdk::RGBA towardsWhite(const Gdk::RGBA& c, double t) {
  Gdk::RGBA r;
  r.set_rgba(c.get_red() + (1 - c.get_red()) * t, c.get_green() + (1 - c.get_green()) * t,
             c.get_blue() + (1 - c.get_blue()) * t, 1.0);
  return r;
}

}  // namespace

// The result is at least 1 even for no choices, which the divisions by the column count in
// tileRects and the height request rely on. Three choices get two columns at 319 px and three at
// 320.
int settingsChoiceColumns(int n, double width) {
  if (n >= 4 || width < 320) return 2;
  return std::clamp(n, 1, 3);
}

SettingsChoiceGrid::SettingsChoiceGrid() {
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  set_hexpand(true);
}

// The requested height depends on the number of tiles, not on their content, so a changed
// selection or label costs a redraw and no new layout.
void SettingsChoiceGrid::setTiles(std::vector<Tile> tiles) {
  const bool resize = tiles.size() != tiles_.size();
  tiles_ = std::move(tiles);
  if (resize) queue_resize();
  queue_draw();
}

std::vector<std::array<double, 4>> SettingsChoiceGrid::tileRects(double width) const {
  std::vector<std::array<double, 4>> rects;
  const int n = static_cast<int>(tiles_.size());
  const int c = settingsChoiceColumns(n, width);
  // At 360 px with two columns a tile is (360 - 8) / 2 = 176 wide. Index 3 then sits in column 1,
  // row 1, at x = 184 and y = 64; i / c must stay an integer division for that.
  const double w = (width - (c - 1) * kGap) / c;
  for (int i = 0; i < n; ++i) rects.push_back({(i % c) * (w + kGap), (i / c) * (kTileHeight + kGap), w, kTileHeight});
  return rects;
}

Gtk::SizeRequestMode SettingsChoiceGrid::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void SettingsChoiceGrid::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 120;
  natural = 360;
}

// Rounds the rows up: five tiles in two columns make three rows, 3 * 56 + 2 * 8 = 184 px. Without
// tiles the height is 0, where the formula alone would give -8.
void SettingsChoiceGrid::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  const int n = static_cast<int>(tiles_.size());
  const int c = settingsChoiceColumns(n, width);
  const int rows = (n + c - 1) / c;
  minimum = natural = rows == 0 ? 0 : static_cast<int>(rows * kTileHeight + (rows - 1) * kGap);
}

void SettingsChoiceGrid::get_preferred_height_vfunc(int& minimum, int& natural) const {
  // Asked without a width, this answers for the natural width given above, so the two 360s belong
  // together.
  get_preferred_height_for_width_vfunc(360, minimum, natural);
}

// The right and bottom edges are exclusive, and a point in a gap belongs to no tile and gives -1.
int SettingsChoiceGrid::tileAt(double x, double y) const {
  const auto rects = tileRects(get_allocated_width());
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const auto& r = rects[i];
    if (x >= r[0] && x < r[0] + r[2] && y >= r[1] && y < r[1] + r[3]) return static_cast<int>(i);
  }
  return -1;
}

// The checks sit here and not in the pointer handlers, so a tap made from code obeys them too.
// is_sensitive() also covers an insensitive parent.
void SettingsChoiceGrid::tapTile(int index) {
  if (index < 0 || index >= static_cast<int>(tiles_.size()) || !tiles_[index].enabled || !is_sensitive()) return;
  if (onTapped) onTapped(index);
}

bool SettingsChoiceGrid::on_button_press_event(GdkEventButton* event) {
  if (event->button == 1) pressed_ = tileAt(event->x, event->y);
  return true;
}

bool SettingsChoiceGrid::on_button_release_event(GdkEventButton* event) {
  // Releasing another button gives -1 here and still clears pressed_, so it abandons a press in
  // progress. Sliding off the pressed tile before letting go also taps nothing.
  const int at = event->button == 1 ? tileAt(event->x, event->y) : -1;
  const int pressed = std::exchange(pressed_, -1);
  if (at >= 0 && at == pressed) tapTile(at);
  return true;
}

bool SettingsChoiceGrid::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const auto rects = tileRects(get_allocated_width());
  const Gdk::RGBA white("#FFFFFF");
  // Under the dark table the tiles are dark panels; the light one's white slabs would glare.
  const AppColours& theme = AppTheme::applied().colours();
  const Gdk::RGBA ground = theme.dark ? Gdk::RGBA(theme.surfaceHighest) : white;
  const Gdk::RGBA hairline = theme.dark ? Gdk::RGBA(theme.lilac) : rgba(kSettingsHairline);
  const Gdk::RGBA quiet = theme.dark ? Gdk::RGBA(theme.muted) : rgba(kSettingsSubtitle);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const auto& t = tiles_[i];
    const auto [x, y, w, h] = rects[i];
    const auto tint = rgba(t.accent.value_or(accent_));
    const auto fg = t.selected ? towardsWhite(tint, 0.34) : quiet;
    const auto& mark = fg;
    // Line width, caps and joins set for one tile must not carry over to the next.
    cr->save();
    if (t.selected) {
      paintSoftShadow(cr, x, y, w, h, 16, withAlpha(mark, 0.08), 4, 10);
      auto fill = Cairo::LinearGradient::create(x, y, x + w, y + h);
      fill->add_color_stop_rgba(0, ground.get_red(), ground.get_green(), ground.get_blue(), 0.98);
      fill->add_color_stop_rgba(1, mark.get_red(), mark.get_green(), mark.get_blue(), 0.10);
      // The inset is half the line width, 0.6 for a 1.2 px border and 0.5 for the 1 px one below,
      // so the stroke stays inside the tile.
      roundedRectPath(cr, x + 0.6, y + 0.6, w - 1.2, h - 1.2, 16);
      cr->set_source(fill);
      cr->fill_preserve();
      setSource(cr, withAlpha(mark, 0.28));
      cr->set_line_width(1.2);
      cr->stroke();
    } else {
      roundedRectPath(cr, x + 0.5, y + 0.5, w - 1, h - 1, 16);
      setSource(cr, withAlpha(ground, t.enabled ? 0.68 : 0.38));
      cr->fill_preserve();
      setSource(cr, hairline);
      cr->set_line_width(1);
      cr->stroke();
    }
    const double alpha = t.enabled ? 1.0 : 0.42;
    // Icon (18 px), 6 px gap, label (11.5 px, at most two lines), centred with 9 px side padding.
    auto layout = create_pango_layout("");
    Pango::FontDescription font;
    font.set_absolute_size(11.5 * PANGO_SCALE);
    font.set_weight(t.selected ? Pango::WEIGHT_BOLD : Pango::WEIGHT_SEMIBOLD);
    layout->set_font_description(font);
    layout->set_text(t.label);
    layout->set_alignment(Pango::ALIGN_CENTER);
    const double iconSize = t.icon.empty() ? 0 : 18, gap = t.icon.empty() ? 0 : 6;
    // Of a 176 px tile with an icon, 176 - 18 - 18 - 6 = 134 px are left for text. The floor of 10
    // keeps the width positive, since Pango reads -1 as no width limit.
    const double maxText = std::max(10.0, w - 18 - iconSize - gap);
    layout->set_width(static_cast<int>(maxText * PANGO_SCALE));
    // A negative height counts lines in Pango, and takes effect only together with a width and an
    // ellipsize mode.
    layout->set_height(-2);
    layout->set_ellipsize(Pango::ELLIPSIZE_END);
    int lw = 0, lh = 0;
    layout->get_pixel_size(lw, lh);
    const double total = iconSize + gap + lw;
    const double startX = x + (w - total) / 2;
    if (!t.icon.empty()) paintIcon(cr, t.icon, 18, startX + 9, y + h / 2, withAlpha(fg, alpha));
    // The layout is centred inside its own width; place its ink where the block wants it.
    Pango::Rectangle ink, logical;
    layout->get_pixel_extents(ink, logical);
    // A 60 px label centred in a 134 px layout starts 37 px in; subtracting that offset puts the
    // text right after the icon and gap.
    cr->move_to(startX + iconSize + gap - logical.get_x(), y + (h - lh) / 2);
    setSource(cr, withAlpha(fg, alpha));
    layout->show_in_cairo_context(cr);
    if (t.selected) {
      // The check badge is an 18 px disc, 5 px from the right and bottom edges: in a 176 x 56 tile
      // at the origin its box starts at (153, 33).
      const double bx = x + w - 5 - 18, by = y + h - 5 - 18;
      paintSoftShadow(cr, bx, by, 18, 18, 9, withAlpha(mark, 0.2), 1, 3);
      cr->arc(bx + 9, by + 9, 9, 0, 2 * M_PI);
      setSource(cr, fg);
      cr->fill();
      cr->set_line_width(1.8);
      cr->set_line_cap(Cairo::LINE_CAP_ROUND);
      cr->set_line_join(Cairo::LINE_JOIN_ROUND);
      cr->move_to(bx + 4.6, by + 9.4);
      cr->line_to(bx + 7.8, by + 12.4);
      cr->line_to(bx + 13.4, by + 6.2);
      setSource(cr, white);
      cr->stroke();
    }
    cr->restore();
  }
  return true;
}

}  // namespace vantrel
