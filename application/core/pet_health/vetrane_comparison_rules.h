#pragma once
// A cat's weight against its walking over the last two or five months: the window that ends at
// the newest weigh-in, the two point series of the chart, one table row per day, and where the
// chart puts things (days from the start, the weight scale, walks scaled onto it).
#include <chrono>
#include <optional>
#include <vector>

#include "application/core/pet_health/vetrane_dates.h"
#include "application/core/pet_health/vetrane_trend_rules.h"
#include "application/models/pet_health/vetrane_kitten.h"

namespace vantrel {

struct WeightActivityComparisonSeries {
  VetraneDate start, end;
  std::vector<VetraneChartPoint> weightPoints;    // oldest first, grams
  std::vector<VetraneChartPoint> activityPoints;  // oldest first, kilometres
};

struct VetraneWeightActivityDataRow {
  VetraneDate date;
  std::optional<int> weightGrams;
  std::optional<double> distanceMeters, tempHighF, tempLowF, windMaxMph, windGustMph;
  bool operator==(const VetraneWeightActivityDataRow&) const = default;
};

// N calendar months earlier, the day held within the month (31 July - 5 gives 28 or 29 February).
VetraneDate vetraneSubtractMonths(VetraneDate d, int months);

// None without weigh-ins, without activity days, when the newest weigh-in has no readable date,
// or when no activity day (or today's walk) lies in the window.
std::optional<WeightActivityComparisonSeries> buildWeightActivityComparisonSeries(
    const std::vector<VetraneDailyActivity>& activities, bool hungarian, int months, std::optional<double> todayKm,
    const std::vector<VetraneWeightRecord>& weights, std::chrono::system_clock::time_point now);
// The window's days with a weigh-in or an activity, newest first (the later record of a day wins;
// today's live walk is not a row).
std::vector<VetraneWeightActivityDataRow> buildWeightActivityDataRows(const std::vector<VetraneDailyActivity>& activities,
                                                                      int months,
                                                                      const std::vector<VetraneWeightRecord>& weights);

// The chart's scales for a series.
struct VetraneComparisonScale {
  double maxX = 1;  // days from the start to the end, at least 1
  double weightMinY = 0, weightMaxY = 1;
  double activityMinKm = 0, activityMaxKm = 0.1;
  int xLabelInterval = 1;
  double xOf(const VetraneChartPoint& p, VetraneDate start) const;
  // A walk (km; above 100 read as metres) on the weight axis, and back.
  double activityToChartY(double km) const;
  double chartYToActivityKm(double y) const;
  // The bounds and every quarter between, shared by both side axes and the grid.
  std::vector<double> labelYs() const;
};
VetraneComparisonScale vetraneComparisonScale(const WeightActivityComparisonSeries& s);
// Bottom label step for a window of `maxX` days: every day up to 5 days shown, every 2nd up to
// 12, 5th up to 30, 14th up to 90, else ceil(n / 6).
int vetraneComparisonXLabelInterval(double maxX);
// The first point of the series on that day, or none.
const VetraneChartPoint* vetraneComparisonPointOnDay(const std::vector<VetraneChartPoint>& points, VetraneDate day);

}  // namespace vantrel
