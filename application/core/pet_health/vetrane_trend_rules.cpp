/*
 * Works out the bounds, labels and texts of a trend chart, and the velocities, from points in any
 * order. vetraneTrendLayout() sorts a copy, decides which reference lines lie near enough to the
 * data, and only then sets the y bounds, since a hidden line must not stretch them.
 * vetraneYLabelValues() needs that layout together with the same inputs, because it reads the
 * safe-zone bounds whenever hasSafeZone is set. Numeric texts go through vetraneFixed(). Nothing
 * is kept between calls.
 */
#include "application/core/pet_health/vetrane_trend_rules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace vantrel {

namespace {

std::string upper(std::string s) {
  // The cast matters: toupper is undefined for negative values, which bytes of non-ASCII text can
  // be when char is signed.
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<VetraneChartPoint> sortedCopy(const std::vector<VetraneChartPoint>& points) {
  auto s = points;
  // Stable, so points with the same time keep their input order, which decides the first and last
  // values used for velocities.
  std::stable_sort(s.begin(), s.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
  return s;
}

}  // namespace

std::string vetraneFixed(double v, int decimals) {
  const double scale = std::pow(10.0, decimals);
  // Ties away from zero; the nudge absorbs binary noise such as 4.25 stored as 4.2499999.
  const double scaled = v * scale;
  // For 2.25 with one decimal, 22.5 rounds to 23 and prints "2.3".
  const double r = std::round(scaled + (scaled >= 0 ? 1e-9 : -1e-9));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, r / scale);
  std::string out = buf;
  // Drops the sign of a rounded zero: -0.04 with one decimal gives "-0.0" and becomes "0.0", while
  // "-0.5" has a nonzero digit and keeps its sign.
  if (out == "-0" || out.rfind("-0.", 0) == 0) {
    bool allZero = out.find_first_not_of("-0.") == std::string::npos;
    if (allZero) out.erase(0, 1);
  }
  return out;
}

int vetraneBottomLabelStep(std::size_t n) {
  if (n <= 4) return 1;
  if (n <= 10) return 2;
  if (n <= 24) return 4;
  if (n <= 60) return 8;
  // Integer form of rounding up: 61 points give 66 / 6 = 11.
  return static_cast<int>((n + 5) / 6);
}

bool vetraneWeightBaselineLowerVisible(double lower, double smallestData) {
  // With a smallest value of 4000 the limit is 3600, so a line at 3700 shows and one at 3200 does
  // not; a negative line never shows.
  return lower >= std::max(0.0, 0.9 * smallestData);
}

VetraneTrendLayout vetraneTrendLayout(const VetraneTrendInputs& in) {
  VetraneTrendLayout l;
  l.sorted = sortedCopy(in.points);
  const auto n = l.sorted.size();
  double dataMin = 0, dataMax = 1;
  if (n) {
    dataMin = dataMax = l.sorted.front().value;
    for (const auto& p : l.sorted) {
      dataMin = std::min(dataMin, p.value);
      dataMax = std::max(dataMax, p.value);
    }
  }
  l.hasSafeZone = in.safeZoneLower && in.safeZoneUpper && *in.safeZoneLower < *in.safeZoneUpper;
  l.showBaselineLower = in.baselineLower && n && vetraneWeightBaselineLowerVisible(*in.baselineLower, dataMin);
  const double upperLimit = dataMax > 0 ? 1.12 * dataMax : 1;
  l.showBaselineUpper = in.baselineUpper && n && *in.baselineUpper <= upperLimit;
  // Points from 3000 to 4000 with baselines 3200 and 4500: the lower line shows (limit 2700), the
  // upper does not (limit 4480). The axis then runs from 2700 to 4480 with an interval of 445.
  if (n) {
    double m = dataMin;
    if (in.safeZoneLower && *in.safeZoneLower < m) m = *in.safeZoneLower;
    if (l.showBaselineLower && *in.baselineLower < m) m = *in.baselineLower;
    l.minY = std::max(0.0, 0.9 * m);
    double M = dataMax;
    if (in.safeZoneUpper && *in.safeZoneUpper > M) M = *in.safeZoneUpper;
    if (l.showBaselineUpper && *in.baselineUpper > M) M = *in.baselineUpper;
    l.maxY = M > 0 ? 1.12 * M : 1;
  }
  if (l.maxY <= l.minY) l.maxY = l.minY + 1;
  l.interval = (l.maxY - l.minY) / 4;
  l.dotRadius = n <= 6 ? 3 : n <= 12 ? 2 : 0;
  l.barWidth = n <= 20 ? 10 : n <= 40 ? 6 : 4;
  l.labelStep = vetraneBottomLabelStep(n);
  return l;
}

std::vector<double> vetraneYLabelValues(const VetraneTrendLayout& l, const VetraneTrendInputs& in) {
  std::vector<double> out;
  auto nearSafe = [&](double v) {
    if (!l.hasSafeZone) return false;
    // At an interval of 445 the margin is 44.5, so a label at 3145 is dropped beside a safe-zone
    // bound at 3120.
    const double eps = 0.1 * l.interval;
    return std::abs(v - *in.safeZoneLower) < eps || std::abs(v - *in.safeZoneUpper) < eps;
  };
  for (int k = 0; k <= 4; ++k) {
    // The top label takes maxY itself, so rounding in the sum cannot put it off the bound.
    const double v = k == 4 ? l.maxY : l.minY + k * l.interval;
    if (!nearSafe(v)) out.push_back(v);
  }
  return out;
}

std::string formatVetraneAxisKgFromGrams(double grams) {
  const double kg = grams / 1000;
  // Decimals are chosen before rounding: 950 g gives "0.95 kg", 4200 g "4.2 kg", 12000 g "12 kg",
  // and 9960 g "10.0 kg".
  return vetraneFixed(kg, kg >= 10 ? 0 : kg >= 1 ? 1 : 2) + " kg";
}

std::string formatVetraneAxisKm(double value) {
  // Values above 100 are divided by 1000: 1500 gives "1.5 km", while 100 stays "100 km".
  const double km = value > 100 ? value / 1000 : value;
  return vetraneFixed(km, km >= 10 ? 0 : km >= 1 ? 1 : 2) + " km";
}

std::string formatVetraneAxisY(double y, VetraneTrendAxisUnit unit) {
  switch (unit) {
    case VetraneTrendAxisUnit::kilometers:
      return formatVetraneAxisKm(y);
    case VetraneTrendAxisUnit::grams:
      return formatVetraneAxisKgFromGrams(y);
    case VetraneTrendAxisUnit::automatic:
      break;
  }
  if (y >= 1000) return vetraneFixed(y / 1000, y < 10000 ? 1 : 0) + "k";
  if (y >= 10) return vetraneFixed(y, 0);
  if (y >= 1) return vetraneFixed(y, 1);
  return vetraneFixed(y, 2);
}

std::string formatVetraneAxisX(std::chrono::system_clock::time_point t) { return vetraneFormatSkeleton(t, "MMMd"); }

std::string vetraneTrendTooltip(const VetraneChartPoint& p) {
  std::string s = formatVetraneAxisX(p.date) + "\n" + p.valueLabel;
  if (p.detail && !p.detail->empty()) s += "\n" + *p.detail;
  return s;
}

std::optional<double> vetraneVelocityPerDay(const std::vector<VetraneChartPoint>& points) {
  if (points.size() < 2) return std::nullopt;
  const auto s = sortedCopy(points);
  // Counts local calendar dates, not spans of 24 hours: 4000 on 1 March and 4150 on 11 March give
  // 15 per day. The check below also prevents a division by zero.
  const int days = vetraneCalendarDaysBetween(vetraneLocalDate(s.front().date), vetraneLocalDate(s.back().date));
  if (days <= 0) return std::nullopt;
  return (s.back().value - s.front().value) / days;
}

std::optional<double> vetraneRecentVelocity(const std::vector<VetraneChartPoint>& points) {
  if (points.size() < 2) return std::nullopt;
  const auto s = sortedCopy(points);
  // The window ends at the newest point, not today, and includes its first day: for 31 March it
  // starts on 1 March.
  const auto cutoff = vetraneAddDays(vetraneLocalDate(s.back().date), -30);
  std::vector<VetraneChartPoint> window;
  for (const auto& p : s)
    if (vetraneLocalDate(p.date) >= cutoff) window.push_back(p);
  // Two points on one day fill the window yet give no velocity; the whole series is not tried
  // then.
  return window.size() >= 2 ? vetraneVelocityPerDay(window) : vetraneVelocityPerDay(s);
}

std::uint32_t vetraneKittenAccent(const std::optional<std::string>& sex) {
  return sex && upper(*sex).find("FEMALE") != std::string::npos ? 0xFFF38FB6 : 0xFF6FB1F0;
}

int kittenAgeMonthsAt(VetraneDate birth, VetraneDate reference) {
  int months = (static_cast<int>(reference.year()) - static_cast<int>(birth.year())) * 12 +
               (static_cast<int>(static_cast<unsigned>(reference.month())) -
                static_cast<int>(static_cast<unsigned>(birth.month())));
  // The running month counts only once the birth day is reached: born 15 March 2023, a cat is 11
  // months old on 14 March 2024 and 12 the next day.
  if (static_cast<unsigned>(reference.day()) < static_cast<unsigned>(birth.day())) --months;
  return months;
}

std::optional<VetraneAdultWeightBaseline> vetraneAdultWeightBaseline(const std::optional<VetraneDate>& birth,
                                                                     const std::optional<std::string>& sex,
                                                                     VetraneDate today) {
  if (!birth || !sex) return std::nullopt;
  // A birth date after today gives a negative age and so also ends here.
  if (kittenAgeMonthsAt(*birth, today) <= 11) return std::nullopt;
  const auto s = upper(*sex);
  if (s == "FEMALE" || s == "F") return VetraneAdultWeightBaseline{3200, 4500};
  return VetraneAdultWeightBaseline{3600, 5400};
}

}  // namespace vantrel
