#pragma once
// The "Later today" panel: the rest of today's hourly temperatures as a small curve with a
// shaded area, a dot and a temperature over every hour, and a few hour labels under it.
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include "application/core/weather/weather_display_model.h"
#include "application/widgets/charts/chart_canvas.h"

namespace vantrel {

// The curve on the chart layer for an area of w × h: 18 px at the sides, room above for the dots'
// temperatures and below for the hour labels, the range padded (none when it cannot be drawn).
std::optional<ChartSpec> temperatureChartSpec(const std::vector<HourlyForecast>& hours, double w, double h);
// Paints curve, area, dots, hour labels and the dots' temperatures.
void paintTemperatureChart(const Cairo::RefPtr<Cairo::Context>& cr, const std::vector<HourlyForecast>& hours, double w,
                           double h);

class HourlyTemperatureLineChart : public Gtk::Box {
 public:
  explicit HourlyTemperatureLineChart(const std::string& title);
  void update(std::vector<HourlyForecast> hours);
  const std::vector<HourlyForecast>& hours() const { return hours_; }
  Gtk::DrawingArea& plot() { return plot_; }

 private:
  Gtk::Label title_;
  Gtk::Box frame_;
  Gtk::DrawingArea plot_;
  std::vector<HourlyForecast> hours_;
};

}  // namespace vantrel
