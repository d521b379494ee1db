/*
 * Paints a chart from a ChartSpec with cairo and finds the point or bar under the pointer.
 * ChartGeometry turns the spec and the canvas size into a plot rectangle, and its xOf and yOf
 * place both the painted items and the hit areas, so the two agree as long as they get the same
 * spec and size. In ChartCanvas a pointer event runs the hit test, the resulting index is stored
 * in the held spec, and the queued redraw marks that item. Painting goes from back to front, so
 * the order of the blocks in paintChart decides what covers what.
 */
#include "application/widgets/charts/chart_canvas.h"

#include <algorithm>
#include <cmath>

#include <pangomm/layout.h>
#include <pangomm/fontdescription.h>

namespace vantrel {

namespace {

// The colour is 0xAARRGGBB. alphaScale multiplies the colour's own alpha instead of replacing it:
// alpha 0x80 with a scale of 0.5 ends up at about 0.25.
void canvasArgb(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t c, double alphaScale = 1) {
  cr->set_source_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                      ((c >> 24) & 0xFF) / 255.0 * alphaScale);
}

Glib::RefPtr<Pango::Layout> canvasTextLayout(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double pt,
                                       bool bold) {
  auto layout = Pango::Layout::create(cr);
  Pango::FontDescription font("Sans");
  // The factor 0.75 turns pixels into points at 96 dpi, so 12 here becomes a 9 pt font.
  font.set_size(static_cast<int>(pt * PANGO_SCALE * 0.75));  // px-sized like the rest of the app
  if (bold) font.set_weight(Pango::WEIGHT_BOLD);
  layout->set_font_description(font);
  layout->set_text(text);
  return layout;
}

void canvasRoundedTopRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
  // The radius is limited so the two arcs can't overlap or reach below the base: a bar 10 wide and
  // 2 high with corner 3 gets radius 2.
  r = std::min({r, w / 2, h});
  cr->move_to(x, y + h);
  cr->line_to(x, y + r);
  cr->arc(x + r, y + r, r, M_PI, 1.5 * M_PI);
  cr->arc(x + w - r, y + r, r, 1.5 * M_PI, 2 * M_PI);
  cr->line_to(x + w, y + h);
  cr->close_path();
}

}  // namespace

// Appends to the current path and leaves stroking or filling to the caller, so the same curve can
// serve as an outline or as the edge of a filled shape.
void chartSmoothPath(const Cairo::RefPtr<Cairo::Context>& cr, const std::vector<std::pair<double, double>>& pts,
                     double smoothness) {
  if (pts.empty()) return;
  cr->move_to(pts[0].first, pts[0].second);
  for (std::size_t i = 1; i < pts.size(); ++i) {
    // Cardinal-style control points: the neighbours' slope scaled by the smoothness.
    const auto& p0 = pts[i > 1 ? i - 2 : 0];
    // At both ends the missing neighbour is replaced by the end point itself. For (0,0), (10,10),
    // (20,0) and smoothness 0.2 the first segment has p0 = p1, which gives the control points
    // (2,2) and (6,10). Smoothness 0 puts the control points on the ends, which makes straight
    // lines.
    const auto& p1 = pts[i - 1];
    const auto& p2 = pts[i];
    const auto& p3 = pts[std::min(i + 1, pts.size() - 1)];
    const double c1x = p1.first + (p2.first - p0.first) * smoothness;
    const double c1y = p1.second + (p2.second - p0.second) * smoothness;
    const double c2x = p2.first - (p3.first - p1.first) * smoothness;
    const double c2y = p2.second - (p3.second - p1.second) * smoothness;
    cr->curve_to(c1x, c1y, c2x, c2y, p2.first, p2.second);
  }
}

Glib::RefPtr<Pango::Layout> chartTextLayout(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double px,
                                            bool bold) {
  return canvasTextLayout(cr, text, px, bold);
}

void chartSetColour(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t c, double alphaScale) {
  canvasArgb(cr, c, alphaScale);
}

ChartGeometry ChartGeometry::of(double w, double h) {
  const double left = ChartSpec::kTitleStrip + ChartSpec::kLabelColumn;
  // With the axis layout the plot starts 18 + 42 = 60 px from the left, so a 300 x 200 canvas
  // leaves 232 x 164. The floor of 1 keeps the size positive on a canvas smaller than its margins.
  return {left, ChartSpec::kTopGap, std::max(1.0, w - left - ChartSpec::kRightGap),
          std::max(1.0, h - ChartSpec::kTopGap - ChartSpec::kBottomRow)};
}

ChartGeometry ChartGeometry::of(const ChartSpec& s, double w, double h) {
  if (!s.plot) return of(w, h);
  const auto& p = *s.plot;
  return {p.left, p.top, std::max(1.0, w - p.left - p.right), std::max(1.0, h - p.top - p.bottom)};
}

std::pair<double, double> chartPaddedRange(const std::vector<double>& values) {
  if (values.empty()) return {0, 1};
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  // Widening also keeps the range from collapsing when all values are equal: {5, 5} gives 3 to 7,
  // while {0, 10} gives -1 to 11.
  const double widen = *hi - *lo >= 1 ? 1 : 2;
  return {*lo - widen, *hi + widen};
}

std::vector<int> chartLabelIndices(int n) {
  std::vector<int> out;
  if (n <= 0) return out;
  if (n <= 4) {
    for (int i = 0; i < n; ++i) out.push_back(i);
    return out;
  }
  // Ten points give step 3 and the indices 0, 3, 6, 9. Six points give step 2 and 0, 2, 4, and the
  // check after the loop then adds 5.
  const int step = std::clamp(static_cast<int>(std::ceil((n - 1) / 3.0)), 1, n);
  for (int i = 0; i < n; i += step) out.push_back(i);
  if (out.back() != n - 1) out.push_back(n - 1);
  return out;
}

double ChartGeometry::xOf(const ChartSpec& s, int index) const {
  const auto n = s.values.size();
  if (s.form == ChartSpec::Form::bars) {
    // Bars sit in equal slots so the first and last are not cut.
    const double slot = width / std::max<std::size_t>(n, 1);
    // The result is the centre of the bar: four bars in a plot 200 wide have 50 px slots and
    // centres at 25, 75, 125 and 175 from its left.
    return left + slot * (index + 0.5);
  }
  // A single point goes to the middle, which also avoids dividing by n - 1 = 0 below.
  if (n <= 1) return left + width / 2;
  return left + width * index / static_cast<double>(n - 1);
}

double ChartGeometry::yOf(const ChartSpec& s, double v) const {
  const double span = s.maxY - s.minY;
  // An empty or inverted range puts every value on the baseline instead of dividing by zero.
  const double f = span > 0 ? (v - s.minY) / span : 0;
  // Canvas y grows downwards, hence 1 - f. Values outside the range are held at most 5% of the
  // plot's height beyond its edge.
  return top + height * (1 - std::clamp(f, -0.05, 1.05));
}

std::optional<int> chartHitTest(const ChartSpec& s, double w, double h, double x, double y) {
  const auto g = ChartGeometry::of(s, w, h);
  std::optional<int> best;
  double bestDx = 1e9;
  for (std::size_t i = 0; i < s.values.size(); ++i) {
    const double cx = g.xOf(s, static_cast<int>(i));
    if (s.form == ChartSpec::Form::bars) {
      const double top = g.yOf(s, s.values[i]), bottom = g.top + g.height;
      const double half = (s.barSlotShare > 0 ? g.width / s.values.size() * s.barSlotShare : s.barWidth) / 2;
      // The first bar that matches wins where the grown boxes of neighbours overlap. The min
      // covers a value below minY, whose top lands under the baseline.
      if (x >= cx - half - 4 && x <= cx + half + 4 && y >= std::min(top, bottom) - 4 && y <= bottom + 4)
        return static_cast<int>(i);
    } else if (const double dx = std::abs(x - cx); dx <= 10 && dx < bestDx) {
      best = static_cast<int>(i);
      bestDx = dx;
    }
  }
  return best;
}

void paintChart(const Cairo::RefPtr<Cairo::Context>& cr, const ChartSpec& s, double w, double h) {
  const auto g = ChartGeometry::of(s, w, h);
  const auto n = s.values.size();
  cr->save();
  // Axis title, turned along the left edge.
  if (!s.axisTitle.empty()) {
    auto t = canvasTextLayout(cr, s.axisTitle, 10, false);
    int tw = 0, th = 0;
    t->get_pixel_size(tw, th);
    cr->save();
    // After the quarter turn the text runs upwards from this origin, so starting half its length
    // below the plot's middle centres it. Its height is centred in the title strip.
    cr->translate((ChartSpec::kTitleStrip - th) / 2, g.top + g.height / 2 + tw / 2.0);
    cr->rotate(-M_PI / 2);
    canvasArgb(cr, s.labelColour);
    cr->move_to(0, 0);
    t->show_in_cairo_context(cr);
    cr->restore();
  }
  // Grid and value labels.
  cr->set_line_width(1);
  for (double gy : s.gridYs) {
    canvasArgb(cr, s.gridColour);
    // A 1 px line centred on a half pixel fills one pixel row; on a whole coordinate it would blur
    // across two.
    const double y = std::round(g.yOf(s, gy)) + 0.5;
    cr->move_to(g.left, y);
    cr->line_to(g.left + g.width, y);
    cr->stroke();
  }
  for (const auto& [v, text] : s.yLabels) {
    auto t = canvasTextLayout(cr, text, 10, false);
    int tw = 0, th = 0;
    t->get_pixel_size(tw, th);
    canvasArgb(cr, s.labelColour);
    cr->move_to(g.left - 4 - tw, g.yOf(s, v) - th / 2.0);
    t->show_in_cairo_context(cr);
  }
  for (const auto& [i, text] : s.xLabels) {
    // Labels whose index has no value are skipped, since xOf doesn't check the index.
    if (i < 0 || static_cast<std::size_t>(i) >= n) continue;
    auto t = canvasTextLayout(cr, text, 9, false);
    int tw = 0, th = 0;
    t->get_pixel_size(tw, th);
    canvasArgb(cr, s.labelColour);
    // The first and last labels are shifted inwards where centring them would cut them off at the
    // canvas edge.
    cr->move_to(std::clamp(g.xOf(s, i) - tw / 2.0, 0.0, w - tw), g.top + g.height + 6);
    t->show_in_cairo_context(cr);
  }
  // Bands behind the series.
  for (const auto& b : s.bands) {
    // The larger value has the smaller y, so sorting the ends lets a band be given in either order
    // without a negative height.
    const double y1 = g.yOf(s, std::max(b.from, b.to)), y2 = g.yOf(s, std::min(b.from, b.to));
    canvasArgb(cr, b.fill);
    cr->rectangle(g.left, y1, g.width, y2 - y1);
    cr->fill();
  }
  cr->save();
  // The 6 px of slack above and below leaves room for dots and stroke width at the plot's edges.
  cr->rectangle(g.left, g.top - 6, g.width, g.height + 12);
  cr->clip();
  if (s.form == ChartSpec::Form::area && n) {
    std::vector<std::pair<double, double>> pts;
    for (std::size_t i = 0; i < n; ++i) pts.emplace_back(g.xOf(s, static_cast<int>(i)), g.yOf(s, s.values[i]));
    // Built twice because fill() consumes the path: first closed down to the baseline for the
    // gradient, then open, so the outline doesn't run along the sides and bottom.
    auto path = [&] { chartSmoothPath(cr, pts, s.smoothness); };
    path();
    cr->line_to(pts.back().first, g.top + g.height);
    cr->line_to(pts.front().first, g.top + g.height);
    cr->close_path();
    auto grad = Cairo::LinearGradient::create(0, g.top, 0, g.top + g.height);
    const std::uint32_t c = s.colour;
    // The gradient fades from 0.35 to 0.04 opacity and ignores the alpha of the series colour,
    // which the outline does use.
    grad->add_color_stop_rgba(0, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, 0.35);
    grad->add_color_stop_rgba(1, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, 0.04);
    cr->set_source(grad);
    cr->fill();
    path();
    canvasArgb(cr, s.colour);
    cr->set_line_width(s.lineWidth);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    cr->stroke();
    if (s.dotRadius > 0)
      for (const auto& p : pts) {
        cr->arc(p.first, p.second, s.dotRadius, 0, 2 * M_PI);
        canvasArgb(cr, s.colour);
        cr->fill();
      }
  } else if (s.form == ChartSpec::Form::bars) {
    const double barW = s.barSlotShare > 0 ? g.width / std::max<std::size_t>(n, 1) * s.barSlotShare : s.barWidth;
    for (std::size_t i = 0; i < n; ++i) {
      const double x = g.xOf(s, static_cast<int>(i)) - barW / 2;
      const double top = g.yOf(s, s.values[i]), bottom = g.top + g.height;
      canvasRoundedTopRect(cr, x, std::min(top, bottom), barW, std::abs(bottom - top), s.barCorner);
      if (s.barTopColour) {
        // The gradient runs from the bar's base up to its own top, so short and tall bars both
        // show the full change of colour.
        auto fill = Cairo::LinearGradient::create(0, bottom, 0, std::min(top, bottom));
        const auto stop = [&](double at, std::uint32_t c) {
          fill->add_color_stop_rgba(at, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                    ((c >> 24) & 0xFF) / 255.0);
        };
        stop(0, s.colour);
        stop(1, *s.barTopColour);
        cr->set_source(fill);
      } else {
        // Without a gradient the touched bar stands out by full opacity against 0.75 for the
        // others.
        canvasArgb(cr, s.colour, s.touched && *s.touched == static_cast<int>(i) ? 1.0 : 0.75);
      }
      cr->fill();
    }
  }
  // Ends the clip, so line labels, the marker and the tooltip may reach outside the plot.
  cr->restore();
  // Lines over the series.
  for (const auto& l : s.lines) {
    const double y = g.yOf(s, l.y);
    canvasArgb(cr, l.colour);
    cr->set_line_width(l.width);
    cr->move_to(g.left, y);
    cr->line_to(g.left + g.width, y);
    cr->stroke();
    if (!l.label.empty()) {
      auto t = canvasTextLayout(cr, l.label, l.labelPt, true);
      int tw = 0, th = 0;
      t->get_pixel_size(tw, th);
      // The label takes the line's colour, which is still the current source.
      cr->move_to(g.left + 2, y - th - 1);
      t->show_in_cairo_context(cr);
    }
  }
  // The touched point and its tooltip.
  if (s.touched && *s.touched >= 0 && static_cast<std::size_t>(*s.touched) < n) {
    const int i = *s.touched;
    const double x = g.xOf(s, i), y = g.yOf(s, s.values[i]);
    if (s.form == ChartSpec::Form::area) {
      cr->arc(x, y, 4, 0, 2 * M_PI);
      cr->set_source_rgb(1, 1, 1);
      cr->fill_preserve();
      canvasArgb(cr, s.colour);
      cr->set_line_width(2);
      cr->stroke();
    }
    if (s.tooltip) {
      auto t = canvasTextLayout(cr, s.tooltip(i), 12, true);
      t->set_alignment(Pango::ALIGN_CENTER);
      // Sets the width at which long text wraps; the bubble is then sized to the measured text.
      t->set_width(120 * PANGO_SCALE);
      t->set_wrap(Pango::WRAP_WORD_CHAR);
      int tw = 0, th = 0;
      t->get_pixel_size(tw, th);
      const double bw = tw + 32, bh = th + 16;
      // The inner max keeps the clamp's bounds in order when the bubble is wider than the canvas;
      // it then starts at 0.
      const double bx = std::clamp(x - bw / 2, 0.0, std::max(0.0, w - bw));
      const double by = std::max(0.0, y - 16 - bh);
      cr->begin_new_sub_path();
      cr->arc(bx + bw - 8, by + 8, 8, -M_PI / 2, 0);
      cr->arc(bx + bw - 8, by + bh - 8, 8, 0, M_PI / 2);
      cr->arc(bx + 8, by + bh - 8, 8, M_PI / 2, M_PI);
      cr->arc(bx + 8, by + 8, 8, M_PI, 1.5 * M_PI);
      cr->close_path();
      canvasArgb(cr, 0xF0334155);
      cr->fill();
      cr->set_source_rgb(1, 1, 1);
      // Narrowed to the measured width so centred lines start at the bubble's padding and not in
      // the middle of the 120 px box.
      t->set_width(tw * PANGO_SCALE);
      cr->move_to(bx + 16, by + 8);
      t->show_in_cairo_context(cr);
    }
  }
  cr->restore();
}

ChartCanvas::ChartCanvas() {
  set_name("ChartCanvas");
  // A drawing area doesn't get these pointer events unless it asks for them.
  add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::LEAVE_NOTIFY_MASK);
}

// Replaces the touched index along with everything else and doesn't call the onTouched_ callback.
void ChartCanvas::setSpec(ChartSpec spec) {
  spec_ = std::move(spec);
  queue_draw();
}

bool ChartCanvas::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  paintChart(cr, spec_, get_allocated_width(), get_allocated_height());
  return true;
}

void ChartCanvas::touch(std::optional<int> index) {
  // Moves within the same item end here, so they cause neither a redraw nor a callback.
  if (index == spec_.touched) return;
  spec_.touched = index;
  queue_draw();
  // Runs after the index is stored, so a callback that reads spec() sees the new one.
  if (onTouched_) onTouched_(index);
}

bool ChartCanvas::on_motion_notify_event(GdkEventMotion* e) {
  touch(chartHitTest(spec_, get_allocated_width(), get_allocated_height(), e->x, e->y));
  return true;
}

bool ChartCanvas::on_button_press_event(GdkEventButton* e) {
  touch(chartHitTest(spec_, get_allocated_width(), get_allocated_height(), e->x, e->y));
  return true;
}

bool ChartCanvas::on_button_release_event(GdkEventButton*) {
  // Lifting the button clears the mark; the next motion event over an item sets it again.
  touch(std::nullopt);
  return true;
}

bool ChartCanvas::on_leave_notify_event(GdkEventCrossing*) {
  touch(std::nullopt);
  return true;
}

}  // namespace vantrel
