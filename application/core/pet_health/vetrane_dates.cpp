/*
 * Turns pet-health date texts into calendar dates, counts days between them and formats them for
 * display. Parsing tries strict ISO-8601 first and then a looser dash-separated form; the parsed
 * numbers go through normalised, which rolls excess days and months over. Time points and dates
 * are converted in the device's local zone, while day counts use zone-free sys_days. Formatting
 * calls a separately loaded ICU module and yields an empty text when that module is missing.
 */
#include "application/core/pet_health/vetrane_dates.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <regex>
#include <stdexcept>

#include <glib.h>

#include "application/core/pet_health/vetrane_date_format_icu.h"
#include "platform/system/lazy_calls.h"

namespace vantrel {

namespace dates_icu {
// The path is kept in a static string because the returned pointer points into it and has to stay
// valid after the call.
inline const char* modulePath() {
  static const std::string path = platform::besideThisLibrary("libvantrel_dates_icu.so");
  return path.c_str();
}
#define VANTREL_DATES_ICU_CALLS(X) X(vantrel_format_date_skeleton)
VANTREL_LAZY_CALLS(modulePath(), VANTREL_DATES_ICU_CALLS)
}  // namespace dates_icu

namespace {

using namespace std::chrono;

// Out-of-range days roll over, as the servers' own date libraries do (Feb 31 is Mar 2 / 3).
VetraneDate normalised(int y, int m, int d) {
  // Month 13 of 2024 gives yy = 2025 and mm = 0, January 2025. Division truncates toward zero, so
  // month 0 leaves mm = -1; the correction below makes it December of the year before.
  int yy = y + (m - 1) / 12, mm = (m - 1) % 12;
  if (mm < 0) {
    mm += 12;
    --yy;
  }
  // Counting d - 1 days from the first of the month does the rolling over: 31 February 2023 is 1
  // February plus 30 days, 3 March.
  const year_month_day first = year{yy} / month{static_cast<unsigned>(mm + 1)} / day{1};
  return year_month_day{sys_days{first} + days{d - 1}};
}

std::optional<int> wholeNumber(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  if (s.empty()) return std::nullopt;
  std::size_t i = (s.front() == '-' || s.front() == '+') ? 1 : 0;
  if (i == s.size()) return std::nullopt;
  long v = 0;
  for (; i < s.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
    v = v * 10 + (s[i] - '0');
    // Stops while v is still small, so a long run of digits cannot overflow it.
    if (v > 1000000) return std::nullopt;
  }
  return static_cast<int>(s.front() == '-' ? -v : v);
}

}  // namespace

std::optional<VetraneDate> vetraneParseIsoDate(std::string_view text) {
  static const std::regex dateOnly(R"(^([+-]?\d{4,6})-(\d{2})-(\d{2})$)");
  static const std::regex dateTime(
      R"(^([+-]?\d{4,6})-(\d{2})-(\d{2})[T ](\d{2})(:?\d{2})?(:?\d{2})?([.,]\d+)?\s?(Z|z|[+-]\d{2}(:?\d{2})?)?$)");
  const std::string s(text);
  std::smatch m;
  if (std::regex_match(s, m, dateOnly)) {
    const int mo = std::stoi(m[2]), d = std::stoi(m[3]);
    // Day 31 passes in every month and rolls over in normalised; month 13 or day 32 is refused.
    if (mo < 1 || mo > 12 || d < 1 || d > 31) return std::nullopt;
    return normalised(std::stoi(m[1]), mo, d);
  }
  if (!std::regex_match(s, m, dateTime)) return std::nullopt;
  const int mo = std::stoi(m[2]), d = std::stoi(m[3]);
  if (mo < 1 || mo > 12 || d < 1 || d > 31) return std::nullopt;
  if (!m[8].matched) return normalised(std::stoi(m[1]), mo, d);  // a local date-time
  // A zoned instant: its local calendar date.
  GTimeZone* local = g_time_zone_new_local();
  // In a zone two hours ahead of UTC, "2024-05-03T23:30:00Z" is 4 May. When GLib refuses the text,
  // the date as written is used.
  GDateTime* dt = g_date_time_new_from_iso8601(s.c_str(), local);
  g_time_zone_unref(local);
  if (!dt) return normalised(std::stoi(m[1]), mo, d);
  GDateTime* here = g_date_time_to_local(dt);
  const VetraneDate out = year{g_date_time_get_year(here)} / month{static_cast<unsigned>(g_date_time_get_month(here))} /
                          day{static_cast<unsigned>(g_date_time_get_day_of_month(here))};
  g_date_time_unref(here);
  g_date_time_unref(dt);
  return out;
}

std::optional<VetraneDate> vetraneParseDate(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (auto iso = vetraneParseIsoDate(text)) return iso;
  const auto head = text.substr(0, text.find('T'));
  std::optional<int> parts[3];
  std::size_t start = 0, n = 0;
  while (true) {
    const auto dash = head.find('-', start);
    const auto piece = head.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start);
    // Checked before storing, so a fourth piece is refused instead of being written past the
    // array.
    if (n == 3) return std::nullopt;
    parts[n++] = wholeNumber(piece);
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  if (n != 3 || !parts[0] || !parts[1] || !parts[2]) return std::nullopt;
  // There is no range check on this path: "2024-13-1" becomes 1 January 2025.
  return normalised(*parts[0], *parts[1], *parts[2]);
}

VetraneDate vetraneLocalDate(system_clock::time_point t) {
  const std::time_t tt = system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  return year{tm.tm_year + 1900} / month{static_cast<unsigned>(tm.tm_mon + 1)} / day{static_cast<unsigned>(tm.tm_mday)};
}

system_clock::time_point vetraneLocalMidnight(VetraneDate d) {
  std::tm tm{};
  tm.tm_year = static_cast<int>(d.year()) - 1900;
  tm.tm_mon = static_cast<int>(static_cast<unsigned>(d.month())) - 1;
  tm.tm_mday = static_cast<int>(static_cast<unsigned>(d.day()));
  // -1 lets mktime work out whether daylight-saving time applies on that day.
  tm.tm_isdst = -1;
  return system_clock::from_time_t(std::mktime(&tm));
}

int vetraneCalendarDaysBetween(VetraneDate from, VetraneDate to) {
  return static_cast<int>((sys_days{to} - sys_days{from}).count());
}

VetraneDate vetraneAddDays(VetraneDate d, int n) { return year_month_day{sys_days{d} + days{n}}; }

std::string vetraneFormatSkeleton(system_clock::time_point t, const char* skeleton, const char* locale,
                                  const char* zone) {
  const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
  try {
    std::string out(64, '\0');
    std::size_t n = dates_icu::vantrel_format_date_skeleton(ms, skeleton, locale, zone, out.data(), out.size());
    // The module returns the full length even when it wrote less, so a text over 64 bytes is asked
    // for again with exactly that room.
    if (n > out.size()) {
      out.resize(n);
      n = dates_icu::vantrel_format_date_skeleton(ms, skeleton, locale, zone, out.data(), out.size());
    }
    out.resize(std::min(n, out.size()));
    return out;
  } catch (const std::runtime_error&) {
    return {};  // the module is missing: logged once when it was looked for
  }
}

std::string vetraneFormatDate(VetraneDate d) {
  // Noon: a date formats as itself whatever the zone's midnight does.
  return vetraneFormatSkeleton(vetraneLocalMidnight(d) + hours{12}, "yMMMd");
}

// Strictly ISO: "2024-5-3", which vetraneParseDate accepts, is returned as it stands.
std::string vetraneFormatDateOrRaw(const std::string& text) {
  if (text.empty()) return text;
  const auto d = vetraneParseIsoDate(text);
  return d ? vetraneFormatDate(*d) : text;
}

}  // namespace vantrel
