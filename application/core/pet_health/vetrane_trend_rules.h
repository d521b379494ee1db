#pragma once
// What the pet-health trend chart draws: the sorted series, the y bounds widened by the safe
// zone and the reference lines near the data, the label steps, dots, bar widths, the axis and
// tooltip texts and the velocities shown above the weight chart.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "application/core/pet_health/vetrane_dates.h"

namespace vantrel {

struct VetraneChartPoint {
  std::chrono::system_clock::time_point date;
  double value = 0;
  std::string valueLabel;
  std::string caption;
  std::optional<std::string> detail;
};

enum class VetraneTrendAxisUnit { automatic, grams, kilometers };

struct VetraneTrendInputs {
  std::vector<VetraneChartPoint> points;
  std::optional<double> safeZoneLower, safeZoneUpper;
  std::optional<double> baselineLower, baselineUpper;
  VetraneTrendAxisUnit axisUnit = VetraneTrendAxisUnit::automatic;
};

struct VetraneTrendLayout {
  std::vector<VetraneChartPoint> sorted;  // oldest first; x positions index into it
  double minY = 0, maxY = 1, interval = 0.25;
  bool hasSafeZone = false;
  bool showBaselineLower = false, showBaselineUpper = false;
  double dotRadius = 0;  // 0: no dots
  double barWidth = 10;
  int labelStep = 1;     // bottom labels every labelStep-th point
};

VetraneTrendLayout vetraneTrendLayout(const VetraneTrendInputs& in);
// Bottom label step for n points: 1 up to 4, 2 up to 10, 4 up to 24, 8 up to 60, else ceil(n/6).
int vetraneBottomLabelStep(std::size_t n);
// The y labels: the bounds and every interval between, less those within a tenth of an
// interval of a drawn safe-zone bound.
std::vector<double> vetraneYLabelValues(const VetraneTrendLayout& l, const VetraneTrendInputs& in);
std::string formatVetraneAxisY(double value, VetraneTrendAxisUnit unit);
std::string formatVetraneAxisX(std::chrono::system_clock::time_point t);
// Date, line break, value label, and the detail when it is not empty.
std::string vetraneTrendTooltip(const VetraneChartPoint& p);

std::string formatVetraneAxisKgFromGrams(double grams);
std::string formatVetraneAxisKm(double value);
// Fixed decimals, ties away from zero.
std::string vetraneFixed(double v, int decimals);
bool vetraneWeightBaselineLowerVisible(double lower, double smallestData);

// Change per calendar day between the first and last point; none below two points or on one day.
std::optional<double> vetraneVelocityPerDay(const std::vector<VetraneChartPoint>& points);
// The same over the points within 30 calendar days of the newest (all points when fewer than two).
std::optional<double> vetraneRecentVelocity(const std::vector<VetraneChartPoint>& points);

// Pink for a sex containing FEMALE, blue otherwise.
std::uint32_t vetraneKittenAccent(const std::optional<std::string>& sex);

struct VetraneAdultWeightBaseline {
  double lowerGrams, upperGrams;
  bool operator==(const VetraneAdultWeightBaseline&) const = default;
};
// Whole calendar months from birth to the reference date.
int kittenAgeMonthsAt(VetraneDate birth, VetraneDate reference);
// From 12 months on: female (FEMALE or F) 3200–4500 g, every other cat 3600–5400 g.
std::optional<VetraneAdultWeightBaseline> vetraneAdultWeightBaseline(const std::optional<VetraneDate>& birth,
                                                                     const std::optional<std::string>& sex,
                                                                     VetraneDate today);

}  // namespace vantrel
