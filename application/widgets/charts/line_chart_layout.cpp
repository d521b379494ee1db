/*
 * Places the values of a small line chart inside its drawing area and picks the points that get an
 * axis label. Both functions are pure calculations and leave the painting to the caller.
 */
#include "application/widgets/charts/line_chart_layout.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

std::optional<LineChartLayout> computeLineChartLayout(const std::vector<double>& values, double w, double h,
                                                      LineChartInsets in) {
  const std::size_t n = values.size();
  // Two values are the least that keep n - 1 below from being zero.
  if (n < 2) return std::nullopt;
  const double plotW = w - 2 * in.side;
  if (plotW <= 0) return std::nullopt;
  if (h - (in.bottom + 4) <= 0) return std::nullopt;
  const double baseline = h - in.bottom;
  const double plotH = baseline - in.top;
  if (plotH <= 0) return std::nullopt;
  auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  double low = *lo, high = *hi;
  const double widen = high - low >= 1 ? 1 : 2;
  low -= widen;
  // The values 0 and 10 give a range from -1 to 11, so the lowest point sits 1/12 of the plot's
  // height above the baseline.
  high += widen;
  const double range = high - low;
  LineChartLayout l;
  l.plotTop = in.top;
  l.baseline = baseline;
  l.leftInset = in.side;
  for (std::size_t i = 0; i < n; ++i)
    l.points.push_back({in.side + static_cast<double>(i) / static_cast<double>(n - 1) * plotW,
                        baseline - (values[i] - low) / range * plotH});
  return l;
}

std::vector<int> lineChartLabelIndices(int n) {
  std::vector<int> out;
  if (n <= 0) return out;
  if (n <= 4) {
    for (int i = 0; i < n; ++i) out.push_back(i);
    return out;
  }
  // Eight points give step 3 and the indices 0, 3, 6; the last one, 7, is added after the loop.
  const int step = std::clamp(static_cast<int>(std::ceil((n - 1) / 3.0)), 1, n);
  for (int i = 0; i < n; i += step) out.push_back(i);
  if (out.back() != n - 1) out.push_back(n - 1);
  return out;
}

}  // namespace vantrel
