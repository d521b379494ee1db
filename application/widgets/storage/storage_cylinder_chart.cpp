/*
 * Shows storage use as a glass cylinder of stacked coloured bands with a legend beside it.
 * setSegments compares the new data with the old, rebuilds the legend if anything differs, lays
 * the parts out again and queues a redraw when the bands need one. The draw handler keeps no
 * geometry: it works out the bands from segments_ and the current allocation each time. When the
 * total is zero the legend is hidden and only the empty shell is drawn. bandLines and drawCylinder
 * use the same proportions, which must be changed together or the bands leave the shell.
 */
#include "application/widgets/storage/storage_cylinder_chart.h"

#include <glibmm/markup.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

constexpr int kCylinderBoxWidth = 92;

struct Rgb {
  double r, g, b;
};

// The alpha byte is ignored: 0xFF4080C0 gives 64/255, 128/255 and 192/255, about 0.25, 0.50 and
// 0.75.
Rgb rgbOf(std::uint32_t argb) {
  return {((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0};
}
Rgb toward(Rgb c, Rgb target, double t) {
  return {c.r + (target.r - c.r) * t, c.g + (target.g - c.g) * t, c.b + (target.b - c.b) * t};
}
Rgb darker(Rgb c, double t) { return toward(c, {0, 0, 0}, t); }
Rgb lighter(Rgb c, double t) { return toward(c, {1, 1, 1}, t); }

void stop(const Cairo::RefPtr<Cairo::LinearGradient>& g, double at, Rgb c, double a = 1.0) {
  g->add_color_stop_rgba(at, c.r, c.g, c.b, a);
}

// An arc of the ellipse `width` wide and `height` tall around (cx, cy).
void ellipseArc(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double width, double height,
                double from, double to, bool negative) {
  // The scaling is undone before the caller strokes, so the line keeps an even width around the
  // ellipse. The path survives the restore, and an existing current point is joined to the arc's
  // start by a line. Width and height must not be zero, as Cairo cannot use such a matrix.
  cr->save();
  cr->translate(cx, cy);
  cr->scale(width / 2, height / 2);
  if (negative)
    cr->arc_negative(0, 0, 1, from, to);
  else
    cr->arc(0, 0, 1, from, to);
  cr->restore();
}

std::string hexOf(std::uint32_t argb) {
  // Room for '#', six digits and the terminator; the mask drops alpha so that six digits are
  // enough.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06X", argb & 0xFFFFFFu);
  return buf;
}

std::int64_t totalOf(const std::vector<StorageCylinderSegment>& s) {
  std::int64_t t = 0;
  for (const auto& x : s) t += x.bytes;
  return t;
}

}  // namespace

StorageCylinderChart::StorageCylinderChart(double screenHeightFraction)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), fraction_(screenHeightFraction) {
  set_name("StorageCylinderChart");
  // The dark table writes these in its own ink (app_theme).
  installStyleSheetOnce(R"css(
    .storage-legend-label { color: #757575; }
    .storage-legend-size { color: #1C1B1F; }
  )css");
  cylinder_.signal_draw().connect(sigc::mem_fun(*this, &StorageCylinderChart::drawCylinder));
  legendScroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  legendScroll_.set_margin_start(4);
  legendScroll_.set_margin_top(2);
  legendScroll_.set_margin_bottom(2);
  legendScroll_.add(legend_);
  pack_start(cylinder_, Gtk::PACK_SHRINK);
  pack_start(legendScroll_, Gtk::PACK_EXPAND_WIDGET);
  // The relayout below runs before the chart is in a window and falls back to a height of 720.
  // Once realized, the chart can read the real window height.
  signal_realize().connect([this] { relayout(); });
  relayout();
}

// With a fraction of 0.3, a height of 720 gives 216, 1080 gives 324 and is cut to 260, and 500
// gives 150 and is raised to 168.
int StorageCylinderChart::chartHeight(double screenHeight, double fraction) {
  return static_cast<int>(std::lround(std::clamp(screenHeight * fraction, 168.0, 260.0)));
}

// Shares the height among the rows within 22 to 34 px. For 212 px, 4 rows get 34, 8 get 26.5, and
// 12 get 22, which together exceed the space. No rows returns early to avoid dividing by zero.
double StorageCylinderChart::legendRowHeight(double available, std::size_t rows) {
  if (rows == 0) return 34;
  return std::clamp(available / static_cast<double>(rows), 22.0, 34.0);
}

// Order counts, since it decides how the bands stack. The size check comes first so that the loop
// can index both lists. sizeLabel is not compared, as it appears only in the legend.
bool StorageCylinderChart::needsRepaint(const std::vector<StorageCylinderSegment>& a,
                                        const std::vector<StorageCylinderSegment>& b) {
  if (totalOf(a) != totalOf(b) || a.size() != b.size()) return true;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].bytes != b[i].bytes || a[i].color != b[i].color || a[i].label != b[i].label) return true;
  return false;
}

// Returns a (top, bottom) pair per segment, with y growing downwards; the last segment stands on
// the floor. For w = 100 and h = 200 the body runs from about 9.9 to 190.1. Segments of 30 and 10
// bytes then get about 9.9 to 145.0 and 145.0 to 190.1. With no total or no height, every pair
// stays zero, but the list still has one entry per segment.
std::vector<std::pair<double, double>> StorageCylinderChart::bandLines(const std::vector<StorageCylinderSegment>& s,
                                                                       double w, double h) {
  std::vector<std::pair<double, double>> out(s.size());
  const double body = 0.82 * w, cap = 0.22 * body, inset = 0.55 * cap;
  const double y0 = inset, y1 = h - inset;
  const std::int64_t total = totalOf(s);
  if (total <= 0 || y1 - y0 <= 0) return out;
  double y = y1;
  // Testing before decrementing lets the unsigned index reach 0 without wrapping and handles an
  // empty list.
  for (std::size_t k = s.size(); k-- > 0;) {
    const double next = y - (static_cast<double>(s[k].bytes) / static_cast<double>(total)) * (y1 - y0);
    out[k] = {next, y};
    y = next;
  }
  return out;
}

void StorageCylinderChart::setSegments(std::vector<StorageCylinderSegment> segments) {
  // Both comparisons need the old segments, so they come before the move.
  const bool repaint = needsRepaint(segments_, segments);
  const bool legendChanged = segments != segments_;
  segments_ = std::move(segments);
  // Must precede relayout, which sets the row height on the legend's new lines.
  if (legendChanged) rebuildLegend();
  relayout();
  if (repaint) cylinder_.queue_draw();
}

void StorageCylinderChart::relayout() {
  // Used until there is a realized toplevel window with a usable height.
  double screen = 720;
  if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel()); top && top->get_realized()) {
    int w = 0, h = 0;
    top->get_size(w, h);
    if (h > 1) screen = h;
  }
  const int height = chartHeight(screen, fraction_);
  const bool filled = totalOf(segments_) > 0 && !segments_.empty();
  if (filled) {
    // The 12 px taken off each way are the margins set below: 4 + 8 across and 6 + 6 down.
    cylinder_.set_size_request(kCylinderBoxWidth - 12, height - 12);
    cylinder_.set_margin_start(4);
    cylinder_.set_margin_end(8);
    cylinder_.set_margin_top(6);
    cylinder_.set_margin_bottom(6);
    cylinder_.set_hexpand(false);
    legendScroll_.show();
    // The 4 px are the legend's top and bottom margins.
    const double row = legendRowHeight(height - 4, segments_.size());
    const bool scrolls = segments_.size() * row > height - 4;
    // Scrolling is enabled only when rows at their minimum height still do not fit.
    legendScroll_.set_policy(Gtk::POLICY_NEVER, scrolls ? Gtk::POLICY_AUTOMATIC : Gtk::POLICY_NEVER);
    for (auto* child : legend_.get_children()) child->set_size_request(-1, static_cast<int>(row));
    set_size_request(-1, height);
  } else {
    // Without data the cylinder may spread across the whole width, at 45% of the usual height: 97
    // px instead of 216.
    cylinder_.set_size_request(-1, static_cast<int>(std::lround(0.45 * height)));
    cylinder_.set_margin_start(0);
    cylinder_.set_margin_end(0);
    cylinder_.set_hexpand(true);
    legendScroll_.hide();
    set_size_request(-1, static_cast<int>(std::lround(0.45 * height)));
  }
}

void StorageCylinderChart::rebuildLegend() {
  // Lines are created with plain new, so removing one does not free it and it is deleted here.
  // get_children returns a separate list, which removal does not disturb.
  for (auto* child : legend_.get_children()) {
    legend_.remove(*child);
    delete child;
  }
  // A fixed height is used here just to choose the text size. With a fraction of 0.3, 7 rows get
  // about 30.3 px and the larger text, 8 rows 26.5 px and the smaller.
  double screen = 720;
  const double row = legendRowHeight(chartHeight(screen, fraction_) - 4, segments_.size());
  const bool large = row >= 30;
  for (const auto& s : segments_) {
    auto* line = new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* dot = Gtk::make_managed<Gtk::DrawingArea>();
    dot->set_size_request(11, 12);
    dot->set_valign(Gtk::ALIGN_CENTER);
    const Rgb c = rgbOf(s.color);
    // The colour is captured by value because drawing happens after this loop has ended.
    dot->signal_draw().connect([c](const Cairo::RefPtr<Cairo::Context>& cr) {
      cr->set_source_rgba(c.r, c.g, c.b, 0.35);  // soft shadow, one pixel down
      cr->arc(5.5, 6.5, 5.5, 0, 2 * M_PI);
      cr->fill();
      cr->set_source_rgb(c.r, c.g, c.b);
      cr->arc(5.5, 5.5, 4.5, 0, 2 * M_PI);
      cr->fill();
      return true;
    });
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    texts->set_valign(Gtk::ALIGN_CENTER);
    // The colours come from the style sheet, so a theme change reaches a legend already shown.
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->get_style_context()->add_class("storage-legend-label");
    // Pango sizes are in 1024ths of a point, and 3/4 turns pixels into points at 96 dpi: 12 px
    // becomes 9216, or 9 pt. The label is escaped because a character such as & would break the
    // markup.
    label->set_markup("<span weight='medium' size='" + std::to_string((large ? 12 : 11) * 1024 * 3 / 4) + "'>" +
                      Glib::Markup::escape_text(s.label) + "</span>");
    auto* size = Gtk::make_managed<Gtk::Label>();
    size->get_style_context()->add_class("storage-legend-size");
    size->set_markup("<span weight='bold' size='" + std::to_string((large ? 15 : 13) * 1024 * 3 / 4) + "'>" +
                     Glib::Markup::escape_text(s.sizeLabel) + "</span>");
    for (auto* l : {label, size}) {
      l->set_xalign(0);
      l->set_ellipsize(Pango::ELLIPSIZE_END);
      l->set_single_line_mode(true);
      texts->pack_start(*l, Gtk::PACK_SHRINK);
    }
    line->pack_start(*dot, Gtk::PACK_SHRINK);
    line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    line->set_tooltip_text(hexOf(s.color));
    legend_.pack_start(*line, Gtk::PACK_SHRINK);
    line->show_all();
  }
}

// Paints from back to front: shell, bands, then rims and gloss. An area too small for a body draws
// nothing.
bool StorageCylinderChart::drawCylinder(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = cylinder_.get_allocated_width(), h = cylinder_.get_allocated_height();
  if (w <= 0 || h <= 0) return true;
  const double body = 0.82 * w, left = w / 2 - body / 2, right = w / 2 + body / 2;
  const double cap = 0.22 * body, inset = 0.55 * cap, y0 = inset, y1 = h - inset;
  if (y1 - y0 <= 0) return true;

  // Glass shell.
  cr->move_to(left, y0);
  cr->line_to(left, y1);
  // With y downwards, going from π back to 0 passes through the lower half, the cylinder's front
  // edge. The closing arc at the top, from 0 to -π, follows the back edge.
  ellipseArc(cr, w / 2, y1, body, cap, M_PI, 0, true);
  cr->line_to(right, y0);
  ellipseArc(cr, w / 2, y0, body, cap, 0, -M_PI, true);
  cr->close_path();
  auto glass = Cairo::LinearGradient::create(left, y0, right, y1);
  glass->add_color_stop_rgba(0, 0.99, 0.99, 1.0, 0.95);
  glass->add_color_stop_rgba(1, 0.91, 0.92, 0.95, 0.95);
  cr->set_source(glass);
  cr->fill();
  cr->save();
  cr->translate(w / 2, y0);
  cr->scale(body / 2, cap / 2);
  cr->arc(0, 0, 1, 0, 2 * M_PI);
  cr->restore();
  auto face = Cairo::RadialGradient::create(w / 2, y0, 0, w / 2, y0, 0.55 * body);
  face->add_color_stop_rgb(0, 1, 1, 1);
  face->add_color_stop_rgb(1, 0.88, 0.89, 0.91);
  cr->set_source(face);
  // Keeps the ellipse path for the outline stroke that follows.
  cr->fill_preserve();
  cr->set_source_rgba(0.5, 0.5, 0.55, 0.45);
  cr->set_line_width(1.2);
  cr->stroke();

  const auto lines = bandLines(segments_, w, h);
  if (totalOf(segments_) > 0) {
    // Goes from the bottom band upwards, so each band covers the top face of the one below. The
    // other order would lay those faces over the bands above.
    for (std::size_t k = segments_.size(); k-- > 0;) {
      const auto [top, bottom] = lines[k];
      // A band under half a pixel is not drawn, though its space stays reserved. On a body 180 px
      // tall that is a share below about 0.28%.
      if (bottom - top < 0.5) continue;
      const Rgb c = rgbOf(segments_[k].color);
      cr->move_to(left, top);
      cr->line_to(left, bottom);
      ellipseArc(cr, w / 2, bottom, body, cap, M_PI, 0, true);
      cr->line_to(right, top);
      ellipseArc(cr, w / 2, top, body, cap, 0, -M_PI, true);
      cr->close_path();
      auto side = Cairo::LinearGradient::create(left, 0, right, 0);
      // Dark edges and a highlight left of the middle make the flat shape look round.
      stop(side, 0, darker(c, 0.22));
      stop(side, 0.28, lighter(c, 0.28));
      stop(side, 0.62, c);
      stop(side, 1, darker(c, 0.22));
      cr->set_source(side);
      cr->fill();
      cr->save();
      cr->translate(w / 2, top);
      cr->scale(body / 2, cap / 2);
      cr->arc(0, 0, 1, 0, 2 * M_PI);
      cr->restore();
      auto topFace = Cairo::LinearGradient::create(left, 0, right, 0);
      stop(topFace, 0, darker(c, 0.18));
      stop(topFace, 0.45, lighter(c, 0.35));
      stop(topFace, 1, darker(c, 0.12));
      cr->set_source(topFace);
      cr->fill_preserve();
      cr->set_source_rgba(0, 0, 0, 0.12);
      cr->set_line_width(0.8);
      cr->stroke();
    }
  }
  // An empty cylinder ends here as plain glass, without rims or gloss.
  if (totalOf(segments_) <= 0 || segments_.empty()) return true;

  // Rims and gloss.
  cr->set_line_width(1.1);
  ellipseArc(cr, w / 2, y0, body, cap, 0, 2 * M_PI, false);
  cr->set_source_rgba(1, 1, 1, 0.40);
  cr->stroke();
  ellipseArc(cr, w / 2, y1, body, cap, 0, 2 * M_PI, false);
  cr->set_source_rgba(0, 0, 0, 0.20);
  cr->stroke();
  const double gx = left, gw = cap, r = 2;
  cr->begin_new_sub_path();
  // The four corner arcs run clockwise from the top right, and Cairo joins them with the strip's
  // straight sides.
  cr->arc(gx + gw - r, y0 + r, r, -M_PI / 2, 0);
  cr->arc(gx + gw - r, y1 - r, r, 0, M_PI / 2);
  cr->arc(gx + r, y1 - r, r, M_PI / 2, M_PI);
  cr->arc(gx + r, y0 + r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
  // The fade reaches zero at 0.35 of the body, beyond the strip's width of 0.22, so the strip's
  // right edge still has an opacity of about 0.12.
  auto gloss = Cairo::LinearGradient::create(left, 0, left + 0.35 * body, 0);
  gloss->add_color_stop_rgba(0, 1, 1, 1, 0.33);
  gloss->add_color_stop_rgba(1, 1, 1, 1, 0);
  cr->set_source(gloss);
  cr->fill();
  return true;
}

}  // namespace vantrel
