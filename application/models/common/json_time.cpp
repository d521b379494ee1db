/*
 * Turns ISO-8601 text into UTC timestamps and back, and holds times to the span the client keeps.
 * Parsing walks one cursor from left to right through date, time and offset, and a required part
 * that does not fit ends it with no value. An offset is resolved by arithmetic, while a text
 * without one goes through the C library's local zone. Parsed text outside the span is dropped,
 * but epoch seconds and system clock conversions are clamped to its ends.
 */
#include "application/models/common/json_time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace vantrel {
namespace {

using namespace std::chrono;

struct Cursor {
  std::string_view s;
  std::size_t i = 0;

  bool done() const { return i >= s.size(); }
  // The end reads as '\0', which matches no character the parser asks for, so callers of peek and
  // eat need no length check.
  char peek() const { return done() ? '\0' : s[i]; }
  bool eat(char c) {
    if (peek() != c) return false;
    ++i;
    return true;
  }
  static bool digit(char c) { return c >= '0' && c <= '9'; }
  // Exactly n digits.
  bool digits(int n, int& out) {
    // On failure neither the cursor nor out changes, which lets the parser try optional minutes,
    // seconds or offset minutes and carry on from the same place.
    if (i + n > s.size()) return false;
    int v = 0;
    for (int k = 0; k < n; ++k) {
      char c = s[i + k];
      if (!digit(c)) return false;
      v = v * 10 + (c - '0');
    }
    i += n;
    out = v;
    return true;
  }
  std::size_t runOfDigits() const {
    std::size_t k = i;
    while (k < s.size() && digit(s[k])) ++k;
    return k - i;
  }
};

}  // namespace

std::optional<Timestamp> parseIsoTime(std::string_view text) {
  Cursor c{text};
  // Year: [+-]?dddd, or six digits with a sign for years outside 0..9999.
  bool negativeYear = false;
  bool signedYear = false;
  if (c.peek() == '+' || c.peek() == '-') {
    negativeYear = c.peek() == '-';
    signedYear = true;
    ++c.i;
  }
  std::size_t yearDigits = c.runOfDigits();
  // A compact date ("20240501") runs on into month and day.
  bool compact = false;
  // Counting the run moved nothing, so cutting it to 4 leaves the other four digits to be read as
  // month and day.
  if (yearDigits == 8 && !signedYear) {
    yearDigits = 4;
    compact = true;
  } else if (yearDigits < 4 || yearDigits > 6 || (yearDigits > 4 && !signedYear)) {
    return std::nullopt;
  }
  int year = 0;
  if (!c.digits(static_cast<int>(yearDigits), year)) return std::nullopt;
  if (negativeYear) year = -year;
  // Keep every result inside the microsecond range (and the range other clients accept).
  if (year < -271820 || year > 275759) return std::nullopt;
  int month = 0, day = 0;
  if (compact) {
    if (!c.digits(2, month) || !c.digits(2, day)) return std::nullopt;
  } else {
    bool dash = c.eat('-');
    if (!c.digits(2, month)) return std::nullopt;
    if (dash != c.eat('-')) return std::nullopt;
    if (!c.digits(2, day)) return std::nullopt;
  }
  year_month_day ymd{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                     std::chrono::day(static_cast<unsigned>(day))};
  if (!ymd.ok()) return std::nullopt;

  int hour = 0, minute = 0, second = 0;
  std::int64_t micros = 0;
  bool hasOffset = false;
  int offsetMinutes = 0;
  if (!c.done()) {
    if (!c.eat('T') && !c.eat('t') && !c.eat(' ')) return std::nullopt;
    if (!c.digits(2, hour)) return std::nullopt;
    bool colon = c.eat(':');
    // Minutes and seconds may be left out, but not after a colon: "T12" is 12:00, "T12:" is
    // refused.
    if (c.digits(2, minute)) {
      bool colon2 = c.eat(':');
      if (colon2 && !colon) return std::nullopt;
      if (c.digits(2, second)) {
        if (c.eat('.') || c.eat(',')) {
          std::size_t n = c.runOfDigits();
          if (n == 0) return std::nullopt;
          // Builds exactly six digits: ".5" gives 500000 and ".1234567" gives 123456. The cursor
          // then skips the whole run.
          for (std::size_t k = 0; k < 6; ++k)
            micros = micros * 10 + (k < n ? text[c.i + k] - '0' : 0);
          c.i += n;
        }
      } else if (colon2) {
        return std::nullopt;
      }
    } else if (colon) {
      return std::nullopt;
    }
    c.eat(' ');
    if (c.eat('Z') || c.eat('z')) {
      hasOffset = true;
    } else if (c.peek() == '+' || c.peek() == '-') {
      int sign = c.peek() == '-' ? -1 : 1;
      ++c.i;
      int oh = 0, om = 0;
      if (!c.digits(2, oh)) return std::nullopt;
      bool oc = c.eat(':');
      // "+02" means +02:00, but "+02:" is refused.
      if (!c.digits(2, om)) {
        if (oc) return std::nullopt;
        om = 0;
      }
      if (oh > 23 || om > 59) return std::nullopt;
      hasOffset = true;
      offsetMinutes = sign * (oh * 60 + om);
    }
    if (!c.done()) return std::nullopt;
    // Hour 24 passes only when the rest is zero: 24:00:00.000001 is refused, and so is second 60.
    bool midnightEnd = hour == 24 && minute == 0 && second == 0 && micros == 0;
    if ((hour > 23 && !midnightEnd) || minute > 59 || second > 59) return std::nullopt;
  }

  // Adding durations carries hour 24 into the next day: 2024-02-29T24:00 becomes 2024-03-01T00:00.
  auto wall = sys_days(ymd) + hours(hour) + minutes(minute) + seconds(second) + microseconds(micros);
  if (hasOffset) {
    // An offset says how far the wall time is ahead of UTC, so it is subtracted: 12:30+02:00 gives
    // 10:30, and 12:30-01:30 (-90 minutes) gives 14:00.
    return Timestamp(wall.time_since_epoch() - minutes(offsetMinutes));
  }
  // Local wall time: let the C library resolve the zone (and daylight saving).
  std::tm tm{};
  // The fields come from wall, not from the parsed numbers, because hour 24 has already moved to
  // the next day there.
  auto dayStart = floor<days>(wall);
  year_month_day lymd{dayStart};
  hh_mm_ss tod{floor<seconds>(wall - dayStart)};
  tm.tm_year = static_cast<int>(lymd.year()) - 1900;
  tm.tm_mon = static_cast<int>(static_cast<unsigned>(lymd.month())) - 1;
  tm.tm_mday = static_cast<int>(static_cast<unsigned>(lymd.day()));
  tm.tm_hour = static_cast<int>(tod.hours().count());
  tm.tm_min = static_cast<int>(tod.minutes().count());
  tm.tm_sec = static_cast<int>(tod.seconds().count());
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1) && tm.tm_year != 69) return std::nullopt;
  // tm holds whole seconds, so the fraction is added back here.
  return Timestamp(seconds(t)) + microseconds(micros);
}

std::string formatIsoTime(Timestamp t) {
  // Floor keeps the time of day positive before 1970: one microsecond before the epoch is
  // 1969-12-31 at 23:59:59.999999.
  auto day = floor<days>(t);
  year_month_day ymd{day};
  hh_mm_ss tod{t - day};
  int y = static_cast<int>(ymd.year());
  auto us = tod.subseconds().count();
  char buf[48];
  int n;
  if (y >= 0 && y <= 9999)
    n = std::snprintf(buf, sizeof buf, "%04d", y);
  else
    n = std::snprintf(buf, sizeof buf, "%c%06d", y < 0 ? '-' : '+', y < 0 ? -y : y);
  n += std::snprintf(buf + n, sizeof buf - n, "-%02u-%02uT%02d:%02d:%02d.%03d",
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                     static_cast<int>(tod.hours().count()), static_cast<int>(tod.minutes().count()),
                     static_cast<int>(tod.seconds().count()), static_cast<int>(us / 1000));
  // With us at 123456, the line above prints 123 and this one 456; 123000 adds nothing.
  if (us % 1000 != 0) n += std::snprintf(buf + n, sizeof buf - n, "%03d", static_cast<int>(us % 1000));
  std::snprintf(buf + n, sizeof buf - n, "Z");
  return buf;
}

Timestamp earliestTime() { return Timestamp(sys_days(year(1700) / January / 1)); }
// The last microsecond of 2200, since inTimeRange includes both ends.
Timestamp latestTime() { return Timestamp(sys_days(year(2201) / January / 1)) - microseconds(1); }
bool inTimeRange(Timestamp t) { return t >= earliestTime() && t <= latestTime(); }

std::optional<Timestamp> parseIsoTimeInRange(std::string_view text) {
  auto t = parseIsoTime(text);
  if (!t || !inTimeRange(*t)) return std::nullopt;
  return t;
}

std::optional<Timestamp> timeFromEpochSeconds(double s) {
  if (!std::isfinite(s)) return std::nullopt;
  // Compared as doubles first: converting an arbitrary double to an integer is undefined.
  const double lo = static_cast<double>(floor<seconds>(earliestTime()).time_since_epoch().count());
  const double hi = static_cast<double>(floor<seconds>(latestTime()).time_since_epoch().count());
  if (s <= lo) return earliestTime();
  if (s >= hi) return latestTime();
  // After the clamps the product is at most about 8.5e15 in size, which int64 holds; a part of a
  // microsecond is cut towards zero.
  return Timestamp(microseconds(static_cast<std::int64_t>(std::trunc(s * 1e6))));
}

std::chrono::system_clock::time_point toSystemTime(Timestamp t) {
  // parseIsoTime can return times outside the range, and the cast could overflow a nanosecond
  // clock.
  const Timestamp held = std::clamp(t, earliestTime(), latestTime());
  return time_point_cast<system_clock::duration>(held);
}

Timestamp nowTimestamp() { return time_point_cast<microseconds>(system_clock::now()); }

// A plain cast would turn -1 microsecond into 0 ms; floor gives -1.
std::int64_t toEpochMs(Timestamp t) { return floor<milliseconds>(t).time_since_epoch().count(); }

}  // namespace vantrel
