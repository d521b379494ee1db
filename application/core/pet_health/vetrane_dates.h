#pragma once
// The one date rule of the pet-health views: a date text names a local calendar date, and
// windows and distances between dates count calendar days (a change of daylight-saving time
// moves no boundary). Display goes through ICU's skeletons.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

using VetraneDate = std::chrono::year_month_day;

// ISO-8601 only: a date, or a date-time (optional fraction and zone) taken at its local date.
std::optional<VetraneDate> vetraneParseIsoDate(std::string_view text);
// The lenient rule: ISO-8601, else the text before the first "T" as three integers split at "-"
// (white space around them allowed), e.g. "2024-5-3"; none for empty or anything else.
std::optional<VetraneDate> vetraneParseDate(std::string_view text);

VetraneDate vetraneLocalDate(std::chrono::system_clock::time_point t);
std::chrono::system_clock::time_point vetraneLocalMidnight(VetraneDate d);
// Whole calendar days from `from` to `to` (negative when `to` is earlier).
int vetraneCalendarDaysBetween(VetraneDate from, VetraneDate to);
VetraneDate vetraneAddDays(VetraneDate d, int days);

// `t` formatted with an ICU skeleton ("MMMd", "yMMMd") in `locale` ("en_US", "hu"), in the
// named IANA zone (none or unknown: the device's).
std::string vetraneFormatSkeleton(std::chrono::system_clock::time_point t, const char* skeleton,
                                  const char* locale = "en_US", const char* zone = nullptr);
// The pet-health screens' date display: "yMMMd" in US English (in both languages).
std::string vetraneFormatDate(VetraneDate d);
// The date when the text is an ISO-8601 date, else the text unchanged.
std::string vetraneFormatDateOrRaw(const std::string& text);

}  // namespace vantrel
