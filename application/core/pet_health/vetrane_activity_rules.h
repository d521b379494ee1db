#pragma once
// A cat's activity days as chart points: the days of a period, one point per day in kilometres
// with the day's weather, today's walk from the tracker merged in, and the day, weather, table
// and age texts the activity and comparison pages share.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "application/core/pet_health/vetrane_dates.h"
#include "application/core/pet_health/vetrane_trend_rules.h"
#include "application/models/pet_health/vetrane_kitten.h"

namespace vantrel {

// None for the empty text or one that is not an ISO-8601 date or date-time.
std::optional<VetraneDate> parseActivityDate(const std::string& text);
// The days dated in `year` (and `month`, when given), in list order; undated days are left out.
std::vector<VetraneDailyActivity> filterActivities(const std::vector<VetraneDailyActivity>& days, int year,
                                                   std::optional<unsigned> month = std::nullopt);
// One point per day by date text order: kilometres, "1.23 km", the day label with the weather,
// the weather as the detail. An undated day sits at `now`.
std::vector<VetraneChartPoint> buildActivityChartPoints(const std::vector<VetraneDailyActivity>& days, bool hungarian,
                                                        std::chrono::system_clock::time_point now);
// Today's walk (km) merged in: every point on today takes the larger distance and the caption
// "Today"; without one a point for today is added. A walk of none or not above 0 changes nothing.
std::vector<VetraneChartPoint> mergeTodayWalkIntoPoints(std::vector<VetraneChartPoint> points, bool hungarian,
                                                        std::optional<double> todayKm,
                                                        std::chrono::system_clock::time_point now);
// The value of the last point on today, or none.
std::optional<double> todayKmFromPoints(const std::vector<VetraneChartPoint>& points,
                                        std::chrono::system_clock::time_point now);
// "1.23 km".
std::string formatVetraneKm(double km);

// "Today" / "Ma", "Yesterday" / "Tegnap", else "Mar 5, 2025" (US English in both languages).
std::string formatVetraneDayLabel(VetraneDate d, bool hungarian, VetraneDate today);
// The same, else the abbreviated month and day in the active language ("Mar 5", "márc. 5.").
std::string formatVetraneComparisonDayLabel(VetraneDate d, bool hungarian, VetraneDate today);
// The month's name in the active language, with the year when another date of the table lies in
// the same month of another year.
std::string formatVetraneComparisonMonthGroup(VetraneDate month, bool hungarian, const std::vector<VetraneDate>& all);
// "48–63°F · wind 8 mph · gust 14 mph · 2.4 mm rain" (English in both languages), none without data.
std::optional<std::string> formatVetraneActivityWeather(const VetraneDailyActivity& a);
// "—" for none, zero or less; "640 m" below 1000 m; "1.2 km" from there.
std::string formatVetraneTableDistance(std::optional<double> meters);
// The whole-month axis age: "<1m", "5m", "2y", "2y 3m"; empty before the birth.
std::string formatKittenAgeAxisAtDate(VetraneDate birth, VetraneDate at);
// The stat value colour: the colour's hue and saturation at HSL lightness 0.32.
std::uint32_t vetraneDataStatValueColor(std::uint32_t argb);

}  // namespace vantrel
