/*
 * Pairs a cat's weigh-ins with its activity days over one window, as chart series and as table
 * rows. comparisonWindow() sets the window for both: it ends at the newest weigh-in, not at today,
 * and reaches back the given number of months. The series then feeds vetraneComparisonScale(),
 * whose result maps kilometres onto the weight axis and back, so both lines share one chart.
 * Without a usable window or activity days inside it there is no series, while the table can still
 * consist of weigh-ins alone.
 */
#include "application/core/pet_health/vetrane_comparison_rules.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "application/core/pet_health/vetrane_activity_rules.h"

namespace vantrel {

namespace {

using namespace std::chrono;

// Both ends belong to the range.
bool comparisonInRange(VetraneDate d, VetraneDate from, VetraneDate to) {
  return vetraneCalendarDaysBetween(from, d) >= 0 && vetraneCalendarDaysBetween(d, to) >= 0;
}

// A value above 100 is taken as metres: 2500 becomes 2.5, while 100 stays as it is. The scale's
// bounds and activityToChartY() both convert through here, so they agree on the unit.
double comparisonKm(double v) { return v > 100 ? v / 1000 : v; }

struct ComparisonWindow {
  VetraneDate start, end;
  // The weigh-ins inside, by date text, with their days.
  std::vector<std::pair<VetraneWeightRecord, VetraneDate>> weights;
};

std::optional<ComparisonWindow> comparisonWindow(const std::vector<VetraneDailyActivity>& activities, int months,
                                                 const std::vector<VetraneWeightRecord>& weights) {
  if (weights.empty() || activities.empty()) return std::nullopt;
  const auto sorted = vetraneWeightsByDate(weights);
  const auto newest = parseActivityDate(sorted.back().date);
  // The window hangs on this one date; if it cannot be read, older weigh-ins are not tried.
  if (!newest) return std::nullopt;
  ComparisonWindow w{vetraneSubtractMonths(*newest, months), *newest, {}};
  for (const auto& r : sorted) {
    const auto d = parseActivityDate(r.date);
    if (d && comparisonInRange(*d, w.start, w.end)) w.weights.emplace_back(r, *d);
  }
  if (w.weights.empty()) return std::nullopt;
  if (months == 2) {
    // The two-month view begins at the first weigh-in rather than at the calendar start.
    w.start = w.weights.front().second;
    for (const auto& [r, d] : w.weights)
      if (vetraneCalendarDaysBetween(d, w.start) > 0) w.start = d;
  }
  return w;
}

}  // namespace

// The day is clamped to the target month's length, so 2025-03-31 less one month is 2025-02-28.
// Crossing a year borrows 12 months: January 2025 less two gives -1, then 11, in 2024.
VetraneDate vetraneSubtractMonths(VetraneDate d, int n) {
  int y = static_cast<int>(d.year());
  int m = static_cast<int>(static_cast<unsigned>(d.month())) - n;
  while (m < 1) {
    m += 12;
    --y;
  }
  const auto last = year_month_day_last{year{y} / month{static_cast<unsigned>(m)} / std::chrono::last}.day();
  const auto dd = std::min(d.day(), last);
  return year{y} / month{static_cast<unsigned>(m)} / dd;
}

std::optional<WeightActivityComparisonSeries> buildWeightActivityComparisonSeries(
    const std::vector<VetraneDailyActivity>& activities, bool hu, int months, std::optional<double> todayKm,
    const std::vector<VetraneWeightRecord>& weights, system_clock::time_point now) {
  const auto w = comparisonWindow(activities, months, weights);
  if (!w) return std::nullopt;
  WeightActivityComparisonSeries s{w->start, w->end, {}, {}};
  for (const auto& [r, d] : w->weights)
    s.weightPoints.push_back({vetraneLocalMidnight(d) + hours{12}, static_cast<double>(r.weightGrams),
                              std::to_string(r.weightGrams) + " g", vetraneFormatDate(d), std::nullopt});
  std::vector<VetraneDailyActivity> inside;
  for (const auto& a : activities) {
    const auto d = parseActivityDate(a.activityDate);
    if (d && comparisonInRange(*d, s.start, s.end)) inside.push_back(a);
  }
  // Checked before the merge, so today's walk alone cannot make a series.
  if (inside.empty()) return std::nullopt;
  for (auto& p : mergeTodayWalkIntoPoints(buildActivityChartPoints(inside, hu, now), hu, todayKm, now))
    if (comparisonInRange(vetraneLocalDate(p.date), s.start, s.end)) s.activityPoints.push_back(std::move(p));
  if (s.activityPoints.empty()) return std::nullopt;
  return s;
}

std::vector<VetraneWeightActivityDataRow> buildWeightActivityDataRows(const std::vector<VetraneDailyActivity>& activities,
                                                                      int months,
                                                                      const std::vector<VetraneWeightRecord>& weights) {
  const auto w = comparisonWindow(activities, months, weights);
  if (!w) return {};
  std::map<int, VetraneWeightActivityDataRow> byDay;  // days from the start
  auto rowOf = [&](VetraneDate d) -> VetraneWeightActivityDataRow& {
    // Keying by day offset puts a weigh-in and an activity of the same day into one row and keeps
    // the rows in date order. When two weigh-ins share a day, the later one in the list wins.
    auto [it, fresh] = byDay.try_emplace(vetraneCalendarDaysBetween(w->start, d));
    if (fresh) it->second.date = d;
    return it->second;
  };
  for (const auto& [r, d] : w->weights) rowOf(d).weightGrams = r.weightGrams;
  for (const auto& a : activities) {
    const auto d = parseActivityDate(a.activityDate);
    if (!d || !comparisonInRange(*d, w->start, w->end)) continue;
    auto& row = rowOf(*d);
    row.distanceMeters = a.distanceMeters;
    row.tempHighF = a.tempHighF;
    row.tempLowF = a.tempLowF;
    row.windMaxMph = a.windMaxMph;
    row.windGustMph = a.windGustMph;
  }
  std::vector<VetraneWeightActivityDataRow> out;
  // Walking the map backwards puts the newest day first.
  for (auto it = byDay.rbegin(); it != byDay.rend(); ++it) out.push_back(it->second);
  return out;
}

double VetraneComparisonScale::xOf(const VetraneChartPoint& p, VetraneDate start) const {
  return vetraneCalendarDaysBetween(start, vetraneLocalDate(p.date));
}

double VetraneComparisonScale::activityToChartY(double km) const {
  km = comparisonKm(km);
  // With weights from 4000 to 5000 and activity from 1 to 3 km, 2 km lands at 4500. A flat
  // activity range would divide by zero, so it takes the middle of the weight axis instead.
  if (activityMinKm < activityMaxKm)
    return weightMinY + (km - activityMinKm) / (activityMaxKm - activityMinKm) * (weightMaxY - weightMinY);
  return (weightMinY + weightMaxY) / 2;
}

// The inverse of activityToChartY(), for reading kilometres off the shared axis: 4500 in the same
// example gives 2 again. If either range is flat there is nothing to invert and the minimum is
// returned.
double VetraneComparisonScale::chartYToActivityKm(double y) const {
  if (weightMaxY > weightMinY && activityMaxKm > activityMinKm)
    return activityMinKm + (y - weightMinY) / (weightMaxY - weightMinY) * (activityMaxKm - activityMinKm);
  return activityMinKm;
}

std::vector<double> VetraneComparisonScale::labelYs() const {
  std::vector<double> out;
  // Five evenly spaced heights including both ends: 4000, 4250, 4500, 4750 and 5000 for that
  // weight range.
  for (int k = 0; k <= 4; ++k) out.push_back(weightMinY + k * (weightMaxY - weightMinY) / 4);
  return out;
}

int vetraneComparisonXLabelInterval(double maxX) {
  // Counts days with both ends included, so a maxX of 60 means 61 days and a label every 14.
  const int n = static_cast<int>(std::lround(maxX)) + 1;
  if (n <= 5) return 1;
  if (n <= 12) return 2;
  if (n <= 30) return 5;
  if (n <= 90) return 14;
  // Division by 6 rounded up, which keeps long spans to about six steps: 181 days give 31.
  return (n + 5) / 6;
}

VetraneComparisonScale vetraneComparisonScale(const WeightActivityComparisonSeries& s) {
  VetraneComparisonScale c;
  const double days = vetraneCalendarDaysBetween(s.start, s.end);
  // A window of a single day still gets a width of 1, so the x axis is never empty.
  c.maxX = days > 0 ? days : 1;
  if (!s.weightPoints.empty()) {
    const auto [lo, hi] = std::minmax_element(s.weightPoints.begin(), s.weightPoints.end(),
                                              [](const auto& a, const auto& b) { return a.value < b.value; });
    // Leaves room below and above the line: weights from 4000 to 5000 give an axis from 3680 to
    // 5400.
    c.weightMinY = std::max(0.0, lo->value * 0.92);
    c.weightMaxY = hi->value > 0 ? hi->value * 1.08 : 1;
  }
  if (!s.activityPoints.empty()) {
    double lo = 1e300, hi = -1e300;
    for (const auto& p : s.activityPoints) {
      lo = std::min(lo, comparisonKm(p.value));
      hi = std::max(hi, comparisonKm(p.value));
    }
    c.activityMinKm = lo;
    // Only the top gets room, so the shortest day sits on the chart's lower edge. When all days
    // are 0 km the 0.1 keeps the range from being flat.
    c.activityMaxKm = hi > 0 ? hi * 1.12 : 0.1;
  }
  c.xLabelInterval = vetraneComparisonXLabelInterval(c.maxX);
  return c;
}

// Returns the first match as a pointer into the caller's vector, valid only while that vector
// lives and is not changed; null when no point falls on the day.
const VetraneChartPoint* vetraneComparisonPointOnDay(const std::vector<VetraneChartPoint>& points, VetraneDate day) {
  for (const auto& p : points)
    if (vetraneLocalDate(p.date) == day) return &p;
  return nullptr;
}

}  // namespace vantrel
