#pragma once
// A cat's weight (orange, grams on the left axis) and its walks (blue, kilometres scaled onto the
// same plot, labelled on the right) over one window, with a legend and, for the touched day, a
// summary under the chart (date, weight, distance, age, weather).
#include <functional>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include "application/core/pet_health/vetrane_comparison_rules.h"

namespace vantrel {

constexpr std::uint32_t kVetraneComparisonWeightColour = 0xFFF97316;
constexpr std::uint32_t kVetraneComparisonActivityColour = 0xFF6FB1F0;

struct VetraneComparisonChartConfig {
  WeightActivityComparisonSeries series;
  std::string weightAxisTitle, activityAxisTitle, weightLegend, activityLegend;
  std::optional<VetraneDate> birthDate;
};

// The plot (also drawn off screen for pictures and the bench).
void paintVetraneComparisonChart(const Cairo::RefPtr<Cairo::Context>& cr, const VetraneComparisonChartConfig& config,
                                 std::optional<int> touchedDay, double w, double h);
// The day under (x, y): the nearest spot of either line within 10 px horizontally.
std::optional<int> vetraneComparisonHitTest(const VetraneComparisonChartConfig& config, double w, double h, double x);

struct VetraneComparisonTouchSummary {
  std::string date;
  std::optional<std::string> weight, distance, age, weather;
};
VetraneComparisonTouchSummary vetraneComparisonTouchSummary(const VetraneComparisonChartConfig& config, int day);

class VetraneWeightActivityComparisonChart : public Gtk::Box {
 public:
  explicit VetraneWeightActivityComparisonChart(VetraneComparisonChartConfig config);
  std::optional<int> touchedDay() const { return touched_; }
  Gtk::DrawingArea& plot() { return *plot_; }
  // The texts of the summary slot (empty while nothing is touched).
  std::string summaryText() const;

 private:
  void touch(std::optional<int> day);
  VetraneComparisonChartConfig config_;
  std::optional<int> touched_;
  Gtk::DrawingArea* plot_ = nullptr;
  Gtk::Box* slot_ = nullptr;
};

}  // namespace vantrel
