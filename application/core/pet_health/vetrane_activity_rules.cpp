/*
 * Turns daily activity records into chart points and into the short texts shown beside them.
 * Records are filtered by parsed date, built into points sorted by date text, and then today's
 * walk can be merged in; the merge finds today's point by its local date, which is why dated
 * points are placed at local noon. The functions keep no state and take the current time or day as
 * an argument, so calls that belong together should be given the same one. The last function is
 * separate and only recolours a value.
 */
#include "application/core/pet_health/vetrane_activity_rules.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

using namespace std::chrono;

// A dated day sits at noon, so a zone change never moves it across midnight.
system_clock::time_point activityNoon(VetraneDate d) { return vetraneLocalMidnight(d) + hours{12}; }

long activityRounded(double v) { return std::lround(v); }  // halves away from zero

}  // namespace

std::optional<VetraneDate> parseActivityDate(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return vetraneParseIsoDate(text);
}

std::vector<VetraneDailyActivity> filterActivities(const std::vector<VetraneDailyActivity>& days, int y,
                                                   std::optional<unsigned> m) {
  std::vector<VetraneDailyActivity> out;
  for (const auto& a : days) {
    const auto d = parseActivityDate(a.activityDate);
    if (!d || static_cast<int>(d->year()) != y) continue;
    if (m && static_cast<unsigned>(d->month()) != *m) continue;
    out.push_back(a);
  }
  return out;
}

std::string formatVetraneKm(double km) { return vetraneFixed(km, 2) + " km"; }

std::vector<VetraneChartPoint> buildActivityChartPoints(const std::vector<VetraneDailyActivity>& days, bool hu,
                                                        system_clock::time_point now) {
  // Sorting a copy leaves the caller's list alone, and the stable sort keeps records with the same
  // date text in their given order.
  auto sorted = days;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.activityDate < b.activityDate; });
  const auto today = vetraneLocalDate(now);
  std::vector<VetraneChartPoint> out;
  for (const auto& a : sorted) {
    const auto d = parseActivityDate(a.activityDate);
    const auto when = d ? activityNoon(*d) : now;
    // A day without a distance still gets a point, at 0 km.
    const double km = a.distanceMeters.value_or(0) / 1000;
    const auto weather = formatVetraneActivityWeather(a);
    std::string caption = formatVetraneDayLabel(vetraneLocalDate(when), hu, today);
    if (weather) caption += " · " + *weather;
    out.push_back({when, km, formatVetraneKm(km), caption, weather});
  }
  return out;
}

std::vector<VetraneChartPoint> mergeTodayWalkIntoPoints(std::vector<VetraneChartPoint> points, bool hu,
                                                        std::optional<double> todayKm, system_clock::time_point now) {
  // Written as a negated comparison so that NaN is turned away too.
  if (!todayKm || !(*todayKm > 0)) return points;
  const auto today = vetraneLocalDate(now);
  const std::string caption = hu ? "Ma" : "Today";
  bool replaced = false;
  for (auto& p : points) {
    if (vetraneLocalDate(p.date) != today) continue;
    // The larger value wins, so a walk shorter than the stored day does not lower it: 1.2 km
    // stored and 1.5 km walked give "1.50 km", while 0.8 km walked leaves 1.2. The caption loses
    // its weather part, but the detail keeps it.
    const double v = std::max(p.value, *todayKm);
    p = {p.date, v, formatVetraneKm(v), caption, p.detail};
    replaced = true;
  }
  if (!replaced) {
    points.push_back({now, *todayKm, formatVetraneKm(*todayKm), caption, std::nullopt});
    // The new point was appended, so points dated after now would otherwise stand before it.
    std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
  }
  return points;
}

std::optional<double> todayKmFromPoints(const std::vector<VetraneChartPoint>& points, system_clock::time_point now) {
  const auto today = vetraneLocalDate(now);
  for (auto it = points.rbegin(); it != points.rend(); ++it)
    if (vetraneLocalDate(it->date) == today) return it->value;
  return std::nullopt;
}

std::string formatVetraneDayLabel(VetraneDate d, bool hu, VetraneDate today) {
  if (d == today) return hu ? "Ma" : "Today";
  if (d == vetraneAddDays(today, -1)) return hu ? "Tegnap" : "Yesterday";
  return vetraneFormatDate(d);
}

std::string formatVetraneComparisonDayLabel(VetraneDate d, bool hu, VetraneDate today) {
  if (d == today) return hu ? "Ma" : "Today";
  if (d == vetraneAddDays(today, -1)) return hu ? "Tegnap" : "Yesterday";
  return vetraneFormatSkeleton(activityNoon(d), "MMMd", hu ? "hu" : "en");
}

std::string formatVetraneComparisonMonthGroup(VetraneDate m, bool hu, const std::vector<VetraneDate>& all) {
  // With March 2024 and March 2025 both in the list, each gets its year; a March next to an April
  // of another year does not.
  const bool otherYear = std::any_of(all.begin(), all.end(), [&](VetraneDate d) { return d.month() == m.month() && d.year() != m.year(); });
  return vetraneFormatSkeleton(activityNoon(m), otherYear ? "yMMMM" : "MMMM", hu ? "hu" : "en");
}

std::optional<std::string> formatVetraneActivityWeather(const VetraneDailyActivity& a) {
  std::vector<std::string> parts;
  // The range needs both ends; a lone low or high is left out.
  if (a.tempLowF && a.tempHighF)
    parts.push_back(std::to_string(activityRounded(*a.tempLowF)) + "–" + std::to_string(activityRounded(*a.tempHighF)) + "°F");
  if (a.windMaxMph) parts.push_back("wind " + std::to_string(activityRounded(*a.windMaxMph)) + " mph");
  if (a.windGustMph) parts.push_back("gust " + std::to_string(activityRounded(*a.windGustMph)) + " mph");
  // From 10 mm the decimals go: 2.4 gives "2.4 mm rain" and 12.4 gives "12 mm rain". Zero rain
  // adds no part.
  if (a.rainMm && *a.rainMm > 0)
    parts.push_back((*a.rainMm >= 10 ? std::to_string(activityRounded(*a.rainMm)) : vetraneFixed(*a.rainMm, 1)) + " mm rain");
  if (parts.empty()) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? " · " : "") + parts[i];
  return out;
}

std::string formatVetraneTableDistance(std::optional<double> meters) {
  if (!meters || !(*meters > 0)) return "—";
  if (*meters < 1000) return std::to_string(activityRounded(*meters)) + " m";
  return vetraneFixed(*meters / 1000, 1) + " km";
}

std::string formatKittenAgeAxisAtDate(VetraneDate birth, VetraneDate at) {
  if (vetraneCalendarDaysBetween(birth, at) < 0) return {};
  const int months = kittenAgeMonthsAt(birth, at);
  if (months < 0) return {};
  if (months == 0) return "<1m";
  if (months < 12) return std::to_string(months) + "m";
  // 27 months split into 2 and 3 and read "2y 3m"; 24 leave no rest and read "2y".
  const int y = months / 12, rest = months % 12;
  return rest == 0 ? std::to_string(y) + "y" : std::to_string(y) + "y " + std::to_string(rest) + "m";
}

// Converts RGB to HSL, swaps the lightness for L and converts back, keeping the alpha byte. Opaque
// red 0xFFFF0000 has hue 0 and saturation 1, so C is 0.64, X and m are 0, and the result is
// 0xFFA30000. A grey has saturation 0 and ends with 0x52 in each channel.
std::uint32_t vetraneDataStatValueColor(std::uint32_t c) {
  const double r = ((c >> 16) & 0xFF) / 255.0, g = ((c >> 8) & 0xFF) / 255.0, b = (c & 0xFF) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const double l = (mx + mn) / 2, d = mx - mn;
  double h = 0, s = 0;
  if (d > 0) {
    // The divisor cannot be 0 here: d above 0 means the lightness lies strictly between 0 and 1.
    s = d / (1 - std::abs(2 * l - 1));
    if (mx == r)
      h = std::fmod((g - b) / d, 6.0);
    else if (mx == g)
      h = (b - r) / d + 2;
    else
      h = (r - g) / d + 4;
    h *= 60;
    // fmod keeps the sign, so a red with more blue than green comes out negative: -30 becomes 330.
    // The sector tests below need 0 to 360.
    if (h < 0) h += 360;
  }
  const double L = 0.32;
  const double C = (1 - std::abs(2 * L - 1)) * s, X = C * (1 - std::abs(std::fmod(h / 60, 2.0) - 1)), m = L - C / 2;
  double rr = 0, gg = 0, bb = 0;
  if (h < 60) rr = C, gg = X;
  else if (h < 120) rr = X, gg = C;
  else if (h < 180) gg = C, bb = X;
  else if (h < 240) gg = X, bb = C;
  else if (h < 300) rr = X, bb = C;
  else rr = C, bb = X;
  auto ch = [&](double v) { return static_cast<std::uint32_t>(std::lround((v + m) * 255)) & 0xFF; };
  return (c & 0xFF000000u) | (ch(rr) << 16) | (ch(gg) << 8) | ch(bb);
}

}  // namespace vantrel
