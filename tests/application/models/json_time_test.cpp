/*
 * Converts times between ISO 8601 text, epoch numbers, the microsecond Timestamp and the system
 * clock, and checks each direction. Text goes through parseIsoTime to a Timestamp and back through
 * formatIsoTime. Values from outside take parseIsoTimeInRange, which drops what is out of range,
 * or timeFromEpochSeconds, which clamps it, before toSystemTime narrows them to the system clock.
 * One test changes the time zone of the whole process and has to restore it; the others give an
 * offset in their texts and do not depend on the zone.
 */
#include "application/models/common/json_time.h"

#include <cstdlib>
#include <limits>
#include <optional>
#include <ctime>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using namespace std::chrono;

// Builds the expected value from calendar arithmetic alone, without the parser under test. Years
// before 1970 give negative counts, and nothing checks that the date exists, so callers pass real
// ones.
constexpr Timestamp utc(int y, unsigned mo, unsigned d, int h, int mi, int s, int us = 0) {
  return Timestamp(sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s) +
                   microseconds(us));
}

TEST(JsonTime, ParsesServerForms) {
  // An offset is subtracted to reach UTC: 10:00 at -0130 is 11:30, and 01:00 at +05 is 20:00 on
  // the day before. 24:00 is accepted and means midnight at the start of the next day, here in the
  // next year.
  struct Case {
    const char* text;
    Timestamp want;
  } cases[] = {
      {"2024-05-01T12:30:00Z", utc(2024, 5, 1, 12, 30, 0)},
      {"2024-05-01T12:30:00.123Z", utc(2024, 5, 1, 12, 30, 0, 123000)},
      {"2024-05-01T12:30:00.123456Z", utc(2024, 5, 1, 12, 30, 0, 123456)},
      {"2024-05-01T12:30:00.1234567Z", utc(2024, 5, 1, 12, 30, 0, 123456)},  // beyond micros: cut
      {"2024-05-01T12:30:00,5z", utc(2024, 5, 1, 12, 30, 0, 500000)},
      {"2024-05-01T14:30:00+02:00", utc(2024, 5, 1, 12, 30, 0)},
      {"2024-05-01T10:00:00-0130", utc(2024, 5, 1, 11, 30, 0)},
      {"2024-05-01T01:00:00+05", utc(2024, 4, 30, 20, 0, 0)},
      {"2024-05-01 12:30:00Z", utc(2024, 5, 1, 12, 30, 0)},
      {"20240501T123000Z", utc(2024, 5, 1, 12, 30, 0)},
      {"2024-05-01T12:30Z", utc(2024, 5, 1, 12, 30, 0)},
      {"2024-02-29T23:59:59.999999Z", utc(2024, 2, 29, 23, 59, 59, 999999)},
      {"2024-12-31T24:00:00Z", utc(2025, 1, 1, 0, 0, 0)},
      {"1969-12-31T23:59:59.5Z", utc(1969, 12, 31, 23, 59, 59, 500000)},
      {"+012024-05-01T00:00:00Z", utc(12024, 5, 1, 0, 0, 0)},
      {"-000001-05-01T00:00:00Z", utc(-1, 5, 1, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    auto t = parseIsoTime(c.text);
    // Reading *t below is undefined without a value, so a failed parse ends the test here instead
    // of going on to the comparison.
    ASSERT_TRUE(t.has_value()) << c.text;
    EXPECT_EQ(*t, c.want) << c.text;
  }
}

TEST(JsonTime, RejectsWhatIsNoTime) {
  // 29 February fails in 2023 but reads in 2024 above. A decimal point needs a digit after it, and
  // an offset needs two hour digits. The last two are well formed, but their years lie beyond what
  // 64-bit microseconds from 1970 can count, roughly 292,000 years either way.
  const char* bad[] = {"",
                       "yesterday",
                       "2024-13-01T00:00:00Z",
                       "2023-02-29T00:00:00Z",
                       "2024-05-01T25:00:00Z",
                       "2024-05-01T12:60:00Z",
                       "2024-05-01T12:30:00.Z",
                       "2024-05-01T12:30:00Zjunk",
                       "2024-05-01T12:30:00+2",
                       "2024-05-01T",
                       "2024-5-1",
                       "12345",
                       "2024-05-01T12:30:00 GMT",
                       "+999999-12-31T23:59:59Z",
                       "-300000-01-01T00:00:00Z"};
  for (const char* text : bad) EXPECT_FALSE(parseIsoTime(text).has_value()) << text;
}

TEST(JsonTime, TextWithoutOffsetIsLocalTime) {
  const char* old = std::getenv("TZ");
  // The text is copied now because setenv may invalidate the pointer getenv returned. Afterwards
  // old only tells whether TZ was set at all, so an unset variable is removed again and not left
  // empty.
  std::string saved = old ? old : "";
  setenv("TZ", "UTC-3", 1);  // POSIX sign: three hours east of UTC
  tzset();
  auto t = parseIsoTime("2024-05-01T12:30:00");
  auto dateOnly = parseIsoTime("2024-05-01");
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  // The zone is restored before the first assertion. A failing ASSERT returns at once and would
  // otherwise leave the changed zone to the tests that follow.
  tzset();
  ASSERT_TRUE(t && dateOnly);
  EXPECT_EQ(*t, utc(2024, 5, 1, 9, 30, 0));
  // A date alone means local midnight, which three hours east of UTC is 21:00 on the day before.
  EXPECT_EQ(*dateOnly, utc(2024, 4, 30, 21, 0, 0));
}

TEST(JsonTime, FormatsUtcAndReadsBack) {
  struct Case {
    Timestamp t;
    const char* want;
  } cases[] = {
      {utc(2024, 5, 1, 12, 30, 0), "2024-05-01T12:30:00.000Z"},
      {utc(2024, 5, 1, 12, 30, 0, 123000), "2024-05-01T12:30:00.123Z"},
      {utc(2024, 5, 1, 12, 30, 0, 123456), "2024-05-01T12:30:00.123456Z"},
      {utc(1969, 12, 31, 23, 59, 59, 500000), "1969-12-31T23:59:59.500Z"},
      {utc(12024, 5, 1, 0, 0, 0), "+012024-05-01T00:00:00.000Z"},
      {utc(-1, 5, 1, 0, 0, 0), "-000001-05-01T00:00:00.000Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatIsoTime(c.t), c.want);
    EXPECT_EQ(parseIsoTime(formatIsoTime(c.t)), c.t) << c.want;
  }
  // 1.000999 seconds is 1000.999 milliseconds, and the rest below a millisecond is dropped.
  EXPECT_EQ(toEpochMs(utc(1970, 1, 1, 0, 0, 1, 999)), 1000);
  EXPECT_EQ(toEpochMs(utc(1969, 12, 31, 23, 59, 59, 999000)), -1);
}

// Times from outside input are kept only where every later conversion holds them: the nanosecond
// system clock ends in 1677 and 2262, so a year-9999 expiry once overflowed (an abort under the
// sanitizer, a wrapped date in release).
TEST(JsonTime, OutsideTimesAreKeptOnlyInTheSafeRange) {
  // The range covers the years 1700 to 2200 whole: one microsecond before 1700 is refused, the
  // last microsecond of 2200 is kept. Out of range gives no value here, not the nearest limit.
  struct Case {
    const char* text;
    std::optional<Timestamp> want;
  } cases[] = {
      {"9999-12-31T23:59:59.999Z", std::nullopt},  // a password reset's expiresAt
      {"-000001-01-01T00:00:00Z", std::nullopt},
      {"1000-06-01T00:00:00Z", std::nullopt},  // a lastSeenAt
      {"+275759-09-13T00:00:00Z", std::nullopt},
      {"1699-12-31T23:59:59.999999Z", std::nullopt},
      {"1700-01-01T00:00:00Z", utc(1700, 1, 1, 0, 0, 0)},
      {"2200-12-31T23:59:59.999999Z", utc(2200, 12, 31, 23, 59, 59, 999999)},
      {"2201-01-01T00:00:00Z", std::nullopt},
      {"2026-03-20T12:00:00Z", utc(2026, 3, 20, 12, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto t = parseIsoTimeInRange(c.text);
    EXPECT_EQ(t, c.want);
    if (t) {
      // A system clock in nanoseconds divided by 1000 has to give back the microseconds; a product
      // that wrapped around would not. The check presumes a clock that ticks in nanoseconds.
      EXPECT_EQ(toSystemTime(*t).time_since_epoch().count() / 1000, t->time_since_epoch().count());
    }
  }
  // Epoch seconds (a JWT's or a signed link's exp) are clamped into the range before any cast.
  struct Seconds {
    const char* name;
    double seconds;
    // Finite values beyond the range become its nearest end, while infinity and NaN give no time.
    // 2^63 - 1 has no exact double and rounds up to 2^63, which no longer fits a signed 64-bit
    // integer, so clamping after the cast would be too late.
    std::optional<Timestamp> want;
  } seconds[] = {
      {"a JWT exp of 99999999999", 99999999999.0, latestTime()},
      {"a link exp of 2^63 - 1", 9223372036854775807.0, latestTime()},
      {"far before", -1e300, earliestTime()},
      {"infinite", std::numeric_limits<double>::infinity(), std::nullopt},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {"an ordinary exp", 1767225600.5, utc(2026, 1, 1, 0, 0, 0, 500000)},
  };
  for (const auto& c : seconds) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(timeFromEpochSeconds(c.seconds), c.want);
  }
  // Whatever Timestamp reaches the system clock is held in range too.
  EXPECT_EQ(toSystemTime(utc(9999, 1, 1, 0, 0, 0)), toSystemTime(latestTime()));
  EXPECT_EQ(toSystemTime(utc(-1, 1, 1, 0, 0, 0)), toSystemTime(earliestTime()));
}

}  // namespace
}  // namespace vantrel
