#pragma once
// The geometry small painted line charts share: where each value's point lies in a drawing area
// (insets on the sides, room above for dot labels and below for axis labels, the value range
// widened so no point touches an edge) and which points get an axis label.
#include <optional>
#include <vector>

namespace vantrel {

struct LineChartInsets {
  double side = 18;    // left and right
  double top = 25.75;  // the top of the plot
  double bottom = 28;  // from the area's bottom edge to the baseline
};

struct LineChartPoint {
  double x = 0, y = 0;
};

struct LineChartLayout {
  std::vector<LineChartPoint> points;
  double plotTop = 0;
  double baseline = 0;
  double leftInset = 0;
};

// None for fewer than two values or an area too small to hold a plot. The range is widened by 1
// on each side, or by 2 when the values span less than 1.
std::optional<LineChartLayout> computeLineChartLayout(const std::vector<double>& values, double w, double h,
                                                      LineChartInsets insets = {});
// All of up to four points; else every ceil((n − 1) / 3)-th point and the last.
std::vector<int> lineChartLabelIndices(int n);

}  // namespace vantrel
