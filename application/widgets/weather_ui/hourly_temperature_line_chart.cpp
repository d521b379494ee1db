/*
 * Draws a short run of hourly temperatures as a line over a shaded area, with dots and text.
 * temperatureChartSpec decides whether the data and the space suffice and fixes the insets and
 * value range; paintTemperatureChart turns that into pixel points once and uses them for every
 * layer, so line, dots and labels stay aligned. The panel owns the hours and repaints its plot
 * from them, so new data has to come in through update().
 */
#include "application/widgets/weather_ui/hourly_temperature_line_chart.h"

#include <tuple>

#include <pangomm/layout.h>

#include "application/core/weather/home_weather_ui.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/weather_ui/weather_forecast_views.h"
#include "application/widgets/weather_ui/weather_paint.h"

namespace vantrel {

using namespace weatherpaint;

namespace {

constexpr std::uint32_t kLightBlue = 0xFF40C4FF;
constexpr std::uint32_t kOrange = 0xFFFFAB40;

// One line of text whose middle falls on (x, y).
void paintTextCentred(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double x, double y, double px,
                      Pango::Weight weight, double alpha) {
  auto layout = Pango::Layout::create(cr);
  Pango::FontDescription font("Sans");
  font.set_absolute_size(px * PANGO_SCALE);
  font.set_weight(weight);
  layout->set_font_description(font);
  layout->set_text(text);
  // The size can be measured only once font and text are set. A text 20 wide and 12 high centred
  // on (50, 40) starts at (40, 34).
  int tw = 0, th = 0;
  layout->get_pixel_size(tw, th);
  setColour(cr, 0xFFFFFFFF, alpha);
  cr->move_to(x - tw / 2.0, y - th / 2.0);
  layout->show_in_cairo_context(cr);
}

}  // namespace

std::optional<ChartSpec> temperatureChartSpec(const std::vector<HourlyForecast>& hours, double w, double h) {
  constexpr ChartSpec::PlotInsets kInsets{18, 18, 25.75, 28};
  // Two points are the least that make a line. The insets take 36 px of the width and 53.75 px of
  // the height, so an area no larger than that gives no spec; 100 px of width leaves 64 for the
  // plot.
  if (hours.size() < 2 || w - kInsets.left - kInsets.right <= 0 || h - (kInsets.bottom + 4) <= 0 ||
      h - kInsets.bottom - kInsets.top <= 0)
    return std::nullopt;
  ChartSpec spec;
  spec.plot = kInsets;
  spec.values.reserve(hours.size());
  for (const auto& x : hours) spec.values.push_back(x.temperatureF);
  std::tie(spec.minY, spec.maxY) = chartPaddedRange(spec.values);
  return spec;
}

void paintTemperatureChart(const Cairo::RefPtr<Cairo::Context>& cr, const std::vector<HourlyForecast>& hours, double w,
                           double h) {
  const auto spec = temperatureChartSpec(hours, w, h);
  if (!spec) return;
  const auto g = ChartGeometry::of(*spec, w, h);
  const double baseline = g.top + g.height;
  struct Point {
    double x, y;
  };
  std::vector<Point> pts;
  for (std::size_t i = 0; i < spec->values.size(); ++i)
    pts.push_back({g.xOf(*spec, static_cast<int>(i)), g.yOf(*spec, spec->values[i])});
  cr->save();
  // Traces straight segments and leaves the path open at the last point, so the caller can either
  // close it into an area or stroke it. Reading pts[0] relies on the spec's minimum of two hours.
  auto curve = [&] {
    cr->move_to(pts[0].x, pts[0].y);
    for (std::size_t i = 1; i < pts.size(); ++i) cr->line_to(pts[i].x, pts[i].y);
  };
  curve();
  cr->line_to(pts.back().x, baseline);
  cr->line_to(pts.front().x, baseline);
  cr->close_path();
  // Runs from the top of the plot and not from the highest point, so a given height has the same
  // tint whatever the data.
  auto area = Cairo::LinearGradient::create(g.left, g.top, g.left, baseline);
  addStop(area, 0, kOrange, 0.28);
  addStop(area, 1, kLightBlue, 0.05);
  cr->set_source(area);
  cr->fill();

  // fill() consumed the path, so the line has to be traced again.
  curve();
  // Follows the straight way from first to last point, so the colour shifts with the hours from
  // blue to orange.
  auto line = Cairo::LinearGradient::create(pts.front().x, pts.front().y, pts.back().x, pts.back().y);
  addStop(line, 0, kLightBlue, 0.85);
  addStop(line, 1, kOrange, 0.95);
  cr->set_source(line);
  cr->set_line_width(2.5);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  cr->stroke();

  // Half of this width lies outside the radius of 4, so a ring ends 4.75 px from its centre. The
  // temperature labels below count on that: their middle lies 14.75 px above the dot, at 45.25 for
  // a dot at 60.
  cr->set_line_width(1.5);
  for (const auto& p : pts) {
    setColour(cr, 0xFFFFFFFF, 0.95);
    disc(cr, p.x, p.y, 4);
    cr->fill();
    // The disc is traced a second time because the white fill used up its path. Painting the rings
    // after the line lets each dot cover the joint beneath it.
    setColour(cr, kOrange, 0.9);
    disc(cr, p.x, p.y, 4);
    cr->stroke();
  }
  // The indices serve both hours and pts, which have the same length and order.
  for (int i : chartLabelIndices(static_cast<int>(pts.size())))
    paintTextCentred(cr, weatherHourText(hours[i].time), pts[i].x, baseline + 14, 10, Pango::WEIGHT_MEDIUM, 0.55);
  // Each dot's temperature in a 36 × 10 box whose bottom lies 5 above the ring's outer edge.
  for (std::size_t i = 0; i < pts.size(); ++i)
    paintTextCentred(cr, std::to_string(roundedDegrees(hours[i].temperatureF)) + "°", pts[i].x,
                     pts[i].y - (4.75 + 5 + 10) + 5, 9, Pango::WEIGHT_SEMIBOLD, 0.92);
  cr->restore();
}

HourlyTemperatureLineChart::HourlyTemperatureLineChart(const std::string& title)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), title_(title), frame_(Gtk::ORIENTATION_VERTICAL, 0) {
  installStyleSheetOnce(".weather-chart-box { border-radius: 20px; padding: 12px 12px 8px 12px; }");
  set_name("HourlyTemperatureLineChart");
  title_.get_style_context()->add_class("weather-section-title");
  title_.set_xalign(0);
  title_.set_margin_start(24);
  title_.set_margin_end(24);
  pack_start(title_, Gtk::PACK_SHRINK);
  frame_.get_style_context()->add_class("weather-glass");
  frame_.get_style_context()->add_class("weather-chart-box");
  frame_.set_margin_start(20);
  frame_.set_margin_end(20);
  frame_.set_margin_top(12);
  // -1 leaves the width to the layout. The height includes the box's 20 px of vertical padding and
  // still leaves the plot well above the 53.75 px its insets need.
  frame_.set_size_request(-1, 176);
  plot_.set_vexpand(true);
  // The handler reads hours_ at draw time, so a resize repaints the current data without a call to
  // update().
  plot_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    paintTemperatureChart(cr, hours_, plot_.get_allocated_width(), plot_.get_allocated_height());
    return true;
  });
  frame_.pack_start(plot_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(frame_, Gtk::PACK_SHRINK);
  set_margin_bottom(8);
}

void HourlyTemperatureLineChart::update(std::vector<HourlyForecast> hours) {
  hours_ = std::move(hours);
  // Uses the same minimum as temperatureChartSpec, so the title doesn't stand over an empty plot.
  // The size is taken from hours_, as the parameter has just been moved from.
  set_visible(hours_.size() >= 2);
  plot_.queue_draw();
}

}  // namespace vantrel
