/*
 * Paints weight and walk distance over the same days on one plot, and shows a summary of the day
 * under the pointer. Painting and hit testing both derive their geometry from comparisonPlot with
 * the same config and size, so a spot is found where it was drawn. Pointer events go through the
 * hit test into touch, which stores the day, queues a repaint and rebuilds the summary slot; a
 * miss, a release or leaving the plot clears both. The summary's content comes from one function,
 * used by the slot and by summaryText alike.
 */
#include "application/widgets/pet_health/vetrane_comparison_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glibmm/markup.h>

#include "application/core/pet_health/vetrane_activity_rules.h"
#include "application/widgets/charts/chart_canvas.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/pet_health/vetrane_health_report_pdf.h"

namespace vantrel {

namespace {

using namespace std::chrono;

// Each side has a strip for the rotated axis title and a column for the axis labels. At a width of
// 400 the plot starts at 60 and is 400 - 60 - 40 - 18 = 282 wide.
constexpr double kCmpStrip = 18, kCmpLeftColumn = 42, kCmpRightColumn = 40, kCmpTop = 8;

// Maps days and values to widget pixels. The vertical axis is in weight units (grams), so walk
// distances must be converted with activityToChartY before they go through y.
struct ComparisonPlot {
  double left, top, width, height;
  VetraneComparisonScale scale;
  double x(double day) const { return left + day / scale.maxX * width; }
  double y(double v) const {
    const double span = scale.weightMaxY - scale.weightMinY;
    // Larger values lie higher. With a scale of 4000 to 5000, top 8 and height 200, 4250 lands at
    // 8 + 200 * 0.75 = 158. A scale without span puts everything at mid-height instead of dividing
    // by zero.
    return top + height * (1 - (span > 0 ? (v - scale.weightMinY) / span : 0.5));
  }
};

ComparisonPlot comparisonPlot(const VetraneComparisonChartConfig& c, double w, double h) {
  // A birth date adds a second row of labels (the age) under the dates, hence the taller bottom
  // margin. The plot is kept at least 1 px in each direction when the widget is smaller than its
  // margins.
  const double bottom = c.birthDate ? 40 : 28;
  const double left = kCmpStrip + kCmpLeftColumn;
  return {left, kCmpTop, std::max(1.0, w - left - kCmpRightColumn - kCmpStrip), std::max(1.0, h - kCmpTop - bottom),
          vetraneComparisonScale(c.series)};
}

std::string comparisonHex(std::uint32_t c) {
  char b[16];
  // Drops the alpha byte, since the markup takes the plain colour: 0xFFF97316 becomes "#F97316".
  std::snprintf(b, sizeof b, "#%06X", c & 0xFFFFFF);
  return b;
}

// Turns points into pixel positions. Walks are rescaled to the weight axis first, so both lines
// share the same y.
std::vector<std::pair<double, double>> cmpSpotsOf(const ComparisonPlot& p, const std::vector<VetraneChartPoint>& pts,
                                               VetraneDate start, bool activity) {
  std::vector<std::pair<double, double>> out;
  for (const auto& q : pts)
    out.emplace_back(p.x(p.scale.xOf(q, start)), p.y(activity ? p.scale.activityToChartY(q.value) : q.value));
  return out;
}

void cmpSideTitle(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double cx, double cy, std::uint32_t c,
               double alpha) {
  if (text.empty()) return;
  auto t = chartTextLayout(cr, text, 10, false);
  int tw = 0, th = 0;
  t->get_pixel_size(tw, th);
  cr->save();
  // The text runs upwards after the quarter turn, so it starts half its width below the centre. A
  // 60 x 12 text centred on (9, 100) starts at (3, 130) and ends at y = 70.
  cr->translate(cx - th / 2.0, cy + tw / 2.0);
  cr->rotate(-M_PI / 2);
  chartSetColour(cr, c, alpha);
  cr->move_to(0, 0);
  t->show_in_cairo_context(cr);
  cr->restore();
}

}  // namespace

// Paints from back to front: titles, grid and labels, the walks' area and line, the weight line
// with its dots, then the touched day's line. The colours are read from the theme on each call, so
// a redraw is enough to follow a theme change.
void paintVetraneComparisonChart(const Cairo::RefPtr<Cairo::Context>& cr, const VetraneComparisonChartConfig& c,
                                 std::optional<int> touchedDay, double w, double h) {
  const auto p = comparisonPlot(c, w, h);
  const bool dark = AppTheme::applied().colours().dark;
  const std::uint32_t grid = dark ? 0xFF2F2943 : 0xFFE5E7EB, grey = dark ? 0xFFB2A9D6 : 0xFF6B7280;
  const std::uint32_t lighter = dark ? 0xFF8C84B0 : 0xFF9CA3AF;
  cr->save();
  cmpSideTitle(cr, c.weightAxisTitle, kCmpStrip / 2, p.top + p.height / 2, grey, 1);
  cmpSideTitle(cr, c.activityAxisTitle, w - kCmpStrip / 2, p.top + p.height / 2, kVetraneComparisonActivityColour, 0.85);
  cr->set_line_width(1);
  for (double v : p.scale.labelYs()) {
    // The half pixel puts a 1 px line on a single pixel row instead of spreading it over two.
    const double y = std::round(p.y(v)) + 0.5;
    chartSetColour(cr, grid);
    cr->move_to(p.left, y);
    cr->line_to(p.left + p.width, y);
    cr->stroke();
    auto l = chartTextLayout(cr, formatVetraneAxisKgFromGrams(v), 10, false);
    int tw = 0, th = 0;
    l->get_pixel_size(tw, th);
    chartSetColour(cr, grey);
    cr->move_to(p.left - 4 - tw, y - th / 2.0);
    l->show_in_cairo_context(cr);
    // The same grid line read on the other axis: the weight position is converted back to
    // kilometres, so the two labels belong to one height.
    auto r = chartTextLayout(cr, formatVetraneAxisKm(p.scale.chartYToActivityKm(v)), 10, false);
    r->get_pixel_size(tw, th);
    chartSetColour(cr, kVetraneComparisonActivityColour, 0.85);
    cr->move_to(p.left + p.width + 4, y - th / 2.0);
    r->show_in_cairo_context(cr);
  }
  // Bottom labels on whole calendar days from the start.
  const int d = static_cast<int>(std::lround(p.scale.maxX));
  // The step must be above zero for this loop to end. The last day gets a label only if the
  // interval divides the range: 30 days in steps of 7 end at 28.
  for (int x = 0; x <= d; x += p.scale.xLabelInterval) {
    const auto day = vetraneAddDays(c.series.start, x);
    // Noon keeps the label on its own date: a clock change of an hour moves it to 11 or 13
    // o'clock, not to the neighbouring day.
    const auto noon = vetraneLocalMidnight(day) + hours{12};
    auto t = chartTextLayout(cr, vetraneFormatSkeleton(noon, "MMMd"), 9, false);
    int tw = 0, th = 0;
    t->get_pixel_size(tw, th);
    // Centred under its day, but pushed inwards where it would run over the widget's edge.
    const double cx = std::clamp(p.x(x) - tw / 2.0, 0.0, w - tw);
    chartSetColour(cr, grey);
    cr->move_to(cx, p.top + p.height + 4);
    t->show_in_cairo_context(cr);
    if (c.birthDate) {
      const auto age = formatKittenAgeAxisAtDate(*c.birthDate, day);
      if (!age.empty()) {
        auto a = chartTextLayout(cr, age, 8, false);
        int aw = 0, ah = 0;
        a->get_pixel_size(aw, ah);
        chartSetColour(cr, lighter);
        // Sits directly below the date, by that text's measured height.
        cr->move_to(std::clamp(p.x(x) - aw / 2.0, 0.0, w - aw), p.top + p.height + 4 + th);
        a->show_in_cairo_context(cr);
      }
    }
  }
  cr->save();
  // The 6 px margin leaves room for dots on the plot's border, which reach 3.5 + 0.75 = 4.25 px
  // from their centre, while lines that run further out are cut off.
  cr->rectangle(p.left - 6, p.top - 6, p.width + 12, p.height + 12);
  cr->clip();
  // Walks under the weight line.
  const auto act = cmpSpotsOf(p, c.series.activityPoints, c.series.start, true);
  if (!act.empty()) {
    chartSmoothPath(cr, act, 0.18);
    // Closes the curve down to the plot's bottom edge to make an area. Filling uses up the path,
    // so the curve is built again for the stroke, which must not follow the sides and the bottom.
    cr->line_to(act.back().first, p.top + p.height);
    cr->line_to(act.front().first, p.top + p.height);
    cr->close_path();
    chartSetColour(cr, kVetraneComparisonActivityColour, 0.08);
    cr->fill();
    chartSmoothPath(cr, act, 0.18);
    chartSetColour(cr, kVetraneComparisonActivityColour);
    cr->set_line_width(2);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->stroke();
  }
  const auto wt = cmpSpotsOf(p, c.series.weightPoints, c.series.start, false);
  if (!wt.empty()) {
    chartSmoothPath(cr, wt, 0.22);
    chartSetColour(cr, kVetraneComparisonWeightColour);
    cr->set_line_width(2.5);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->stroke();
    for (const auto& [x, y] : wt) {
      cr->arc(x, y, 3.5, 0, 2 * M_PI);
      chartSetColour(cr, kVetraneComparisonWeightColour);
      // Keeps the circle's path for the white rim. The stroke then clears it, so the next dot
      // isn't joined to this one by a line.
      cr->fill_preserve();
      cr->set_source_rgb(1, 1, 1);
      cr->set_line_width(1.5);
      cr->stroke();
    }
  }
  // Ends the clip and also drops the round line cap, which would lengthen the dashes below.
  cr->restore();
  // A day outside the plotted range draws no line.
  if (touchedDay && *touchedDay >= 0 && *touchedDay <= d) {
    const double x = std::round(p.x(*touchedDay)) + 0.5;
    const std::vector<double> dashes{4, 4};
    cr->set_dash(dashes, 0);
    chartSetColour(cr, lighter);
    cr->set_line_width(1);
    cr->move_to(x, p.top);
    cr->line_to(x, p.top + p.height);
    cr->stroke();
    cr->unset_dash();
  }
  cr->restore();
}

// Looks through both series and keeps the closest spot; height plays no part. With spots at 200
// and 208, a pointer at 205 picks the second (3 px against 5).
std::optional<int> vetraneComparisonHitTest(const VetraneComparisonChartConfig& c, double w, double h, double x) {
  const auto p = comparisonPlot(c, w, h);
  std::optional<double> best;
  double bestDx = 1e9;
  for (const auto* pts : {&c.series.weightPoints, &c.series.activityPoints})
    for (const auto& q : *pts) {
      const double day = p.scale.xOf(q, c.series.start);
      // The strict comparison keeps the first spot found on a tie, so weight wins over a walk at
      // the same distance.
      if (const double dx = std::abs(x - p.x(day)); dx <= 10 && dx < bestDx) {
        best = day;
        bestDx = dx;
      }
    }
  if (!best) return std::nullopt;
  return static_cast<int>(std::lround(*best));
}

// Looks the day up in each series separately. Whatever has no point on that day stays unset, and
// callers leave it out rather than showing a blank.
VetraneComparisonTouchSummary vetraneComparisonTouchSummary(const VetraneComparisonChartConfig& c, int dayIndex) {
  const auto day = vetraneAddDays(c.series.start, dayIndex);
  VetraneComparisonTouchSummary s;
  s.date = vetraneFormatSkeleton(vetraneLocalMidnight(day) + hours{12}, "MMMd");
  if (const auto* w = vetraneComparisonPointOnDay(c.series.weightPoints, day)) s.weight = w->valueLabel;
  if (const auto* a = vetraneComparisonPointOnDay(c.series.activityPoints, day)) {
    s.distance = a->valueLabel;
    s.weather = a->detail;
  }
  if (c.birthDate) s.age = formatKittenAgeAtDate(*c.birthDate, day) + " old";
  return s;
}

VetraneWeightActivityComparisonChart::VetraneWeightActivityComparisonChart(VetraneComparisonChartConfig config)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), config_(std::move(config)) {
  installStyleSheetOnce(R"css(
    .vetrane-touch-summary { border-radius: 10px; padding: 6px 12px; border: 1px solid alpha(#9CA3AF, 0.6);
                             background-color: alpha(#9CA3AF, 0.12); }
  )css");
  set_name("VetraneWeightActivityComparisonChart");
  const auto ink = AppTheme::applied().colours().ink;
  auto* legend = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  auto dot = [&](std::uint32_t colour, const std::string& text, int gapAfter) {
    auto* l = Gtk::make_managed<Gtk::Label>();
    // Pango counts markup sizes in 1024ths of a point, and 3 / 4 turns pixels into points at 96
    // dpi: 10 px becomes 7680.
    l->set_markup("<span foreground=\"" + comparisonHex(colour) + "\" size=\"" + std::to_string(10 * PANGO_SCALE * 3 / 4) +
                  "\">●</span>  <span weight=\"600\" foreground=\"" + ink + "\" size=\"" +
                  std::to_string(12 * PANGO_SCALE * 3 / 4) + "\">" + Glib::Markup::escape_text(text) + "</span>");
    l->set_margin_end(gapAfter);
    legend->pack_start(*l, Gtk::PACK_SHRINK);
  };
  dot(kVetraneComparisonWeightColour, config_.weightLegend, 16);
  dot(kVetraneComparisonActivityColour, config_.activityLegend, 0);
  pack_start(*legend, Gtk::PACK_SHRINK);
  plot_ = Gtk::make_managed<Gtk::DrawingArea>();
  plot_->set_name("VetraneComparisonPlot");
  plot_->set_size_request(-1, 232);
  plot_->set_margin_top(12);
  // A drawing area receives these events only when it asks for them.
  plot_->add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
                    Gdk::LEAVE_NOTIFY_MASK);
  plot_->signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    paintVetraneComparisonChart(cr, config_, touched_, plot_->get_allocated_width(), plot_->get_allocated_height());
    return true;
  });
  auto hit = [this](double x) {
    return vetraneComparisonHitTest(config_, plot_->get_allocated_width(), plot_->get_allocated_height(), x);
  };
  // Motion arrives without a button held too, so hovering alone shows a day. The handlers hold
  // their own copy of hit, because they run long after this constructor has returned.
  plot_->signal_motion_notify_event().connect([this, hit](GdkEventMotion* e) {
    touch(hit(e->x));
    return true;
  });
  plot_->signal_button_press_event().connect([this, hit](GdkEventButton* e) {
    touch(hit(e->x));
    return true;
  });
  plot_->signal_button_release_event().connect([this](GdkEventButton*) {
    touch(std::nullopt);
    return true;
  });
  plot_->signal_leave_notify_event().connect([this](GdkEventCrossing*) {
    touch(std::nullopt);
    return true;
  });
  pack_start(*plot_, Gtk::PACK_SHRINK);
  // A fixed slot, so a touch never changes the card's height.
  slot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  slot_->set_size_request(-1, 88);
  pack_start(*slot_, Gtk::PACK_SHRINK);
}

void VetraneWeightActivityComparisonChart::touch(std::optional<int> day) {
  // Motion events come far more often than the day changes; without this, each of them would
  // rebuild the summary.
  if (day == touched_) return;
  touched_ = day;
  plot_->queue_draw();
  // Cleared before the early return, so that an ended touch leaves the slot empty.
  discardChildren(*slot_);
  if (!day) return;
  const auto s = vetraneComparisonTouchSummary(config_, *day);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  box->set_name("VetraneComparisonTouchSummary");
  box->get_style_context()->add_class("vetrane-touch-summary");
  box->set_halign(Gtk::ALIGN_CENTER);
  box->set_valign(Gtk::ALIGN_START);
  const auto ink = AppTheme::applied().colours().ink;
  const auto px = [](int v) { return std::to_string(v * PANGO_SCALE * 3 / 4); };
  auto* first = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto text = [&](const std::string& t, const std::string& colour, const char* weight, int size) {
    auto* l = Gtk::make_managed<Gtk::Label>();
    l->set_markup("<span foreground=\"" + colour + "\" weight=\"" + weight + "\" size=\"" + px(size) + "\">" +
                  Glib::Markup::escape_text(t) + "</span>");
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    l->set_xalign(0);
    return l;
  };
  // The date takes the spare width, which pushes weight and distance to the right.
  first->pack_start(*text(s.date, ink, "bold", 12), Gtk::PACK_EXPAND_WIDGET);
  if (s.weight) first->pack_start(*text(*s.weight, comparisonHex(kVetraneComparisonWeightColour), "600", 12), Gtk::PACK_SHRINK);
  if (s.distance)
    first->pack_start(*text(*s.distance, comparisonHex(kVetraneComparisonActivityColour), "600", 12), Gtk::PACK_SHRINK);
  box->pack_start(*first, Gtk::PACK_SHRINK);
  if (s.age) box->pack_start(*text(*s.age, "#6B7280", "600", 11), Gtk::PACK_SHRINK);
  if (s.weather) {
    auto* l = text(*s.weather, "#6B7280", "500", 11);
    // Wrapping and the line limit work with the ellipsis set in text: a long weather line breaks
    // once and is cut after the second line, so that it fits the fixed slot.
    l->set_line_wrap(true);
    l->set_lines(2);
    box->pack_start(*l, Gtk::PACK_SHRINK);
  }
  slot_->pack_start(*box, Gtk::PACK_SHRINK);
  // New GTK 3 widgets start hidden, and the page's own show_all has usually run by the time of a
  // touch.
  slot_->show_all();
}

// Builds the text afresh from the touched day instead of reading the labels. Unset parts are
// skipped with their separator, so a day with only a weight gives date | weight, plus the age if a
// birth date is known.
std::string VetraneWeightActivityComparisonChart::summaryText() const {
  if (!touched_) return {};
  const auto s = vetraneComparisonTouchSummary(config_, *touched_);
  std::string out = s.date;
  for (const auto& part : {s.weight, s.distance, s.age, s.weather})
    if (part) out += " | " + *part;
  return out;
}

}  // namespace vantrel
