/*
 * Pins the wording of chat times, day labels and presence texts in English and Hungarian, and the
 * rules for who may see presence and which messages share a day. The fixture fixes the two hidden
 * inputs, the local zone and the current time, so a test sets the clock before it formats.
 * Timestamps are UTC instants built from Budapest wall time, except in the last test, which
 * switches zones and therefore writes UTC directly.
 */
#include "application/core/shell/time_format.h"

#include <gtest/gtest.h>

#include "application/l10n/app_localizations_en.h"
#include "application/l10n/app_localizations_hu.h"
#include "platform/async/clock.h"

using namespace vantrel;
using namespace std::chrono;

namespace {

// Local wall time in Budapest (UTC+1 in winter) as a timestamp.
Timestamp at(int y, int mo, int d, int h, int mi, int s = 0) {
  // Hour 0 becomes -1 and carries into the day before: 00:01 on 12 March is 23:01 UTC on 11 March.
  // The fixed offset suits winter dates only; a summer date would read one hour later in local
  // time.
  auto days = sys_days(year{y} / mo / d);
  return time_point_cast<microseconds>(days + hours(h - 1) + minutes(mi) + seconds(s));
}

class TimeFormatTest : public ::testing::Test {
 protected:
  // The zone lives outside the fixture and one test changes it row by row, so it is set anew
  // before each test.
  void SetUp() override { setLocalTimeZoneForTesting("Europe/Budapest"); }
  void TearDown() override { setLocalTimeZoneForTesting(""); }
  void setNow(Timestamp t) { clock_.setWallNow(time_point_cast<system_clock::duration>(t)); }
  platform::ScopedFakeClock clock_;
  AppLocalizationsEn en_;
  AppLocalizationsHu hu_;
};

}  // namespace

TEST_F(TimeFormatTest, MessageTime) {
  setNow(at(2025, 1, 15, 14, 7));  // a Wednesday
  // The first rows sit on the limits: 29 seconds back is still now, 59 min 59 s is cut down to
  // 59m, and a full 60 minutes switches to the clock time. Two days back gives a weekday, ten days
  // back a date.
  struct Case {
    Timestamp t;
    const char* expected;
  } cases[] = {
      {at(2025, 1, 15, 14, 6, 31), "Now"},
      {at(2025, 1, 15, 13, 7, 1), "59m"},
      {at(2025, 1, 15, 13, 7), "13:07"},        // 60 minutes on the same day
      {at(2025, 1, 15, 14, 7, 30), "14:07"},    // in the future, same day
      {at(2025, 1, 16, 9, 0), "Thu"},           // in the future, another day
      {at(2025, 1, 13, 9, 0), "Mon"},
      {at(2025, 1, 5, 9, 0), "Jan 5"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatMessageTime(c.t), c.expected);
}

TEST_F(TimeFormatTest, ChatDateChipAndDaySections) {
  setNow(at(2025, 3, 12, 10, 0));
  // Days are counted by calendar date, not by elapsed hours: 23:00 the evening before is only 11
  // hours back, yet it reads as yesterday. Weekday names stop at 6 days, since a 7th would repeat
  // today's name.
  struct Case {
    Timestamp t;
    const char *en, *hu;
  } chips[] = {
      {at(2025, 3, 12, 0, 1), "Today", "Ma"},
      {at(2025, 3, 11, 23, 0), "Yesterday", "Tegnap"},
      {at(2025, 3, 6, 12, 0), "Thursday", "csütörtök"},  // 6 days back
      {at(2025, 3, 5, 12, 0), "3/5/2025", "2025. 03. 05."},  // 7 days back
      {at(2025, 3, 14, 12, 0), "3/14/2025", "2025. 03. 14."},  // future
  };
  for (const auto& c : chips) {
    EXPECT_EQ(formatChatDateChip(c.t, "en", "Today", "Yesterday"), c.en);
    EXPECT_EQ(formatChatDateChip(c.t, "hu", "Ma", "Tegnap"), c.hu);
  }
  // The year is left out only when it matches the clock's year, 2025 here. The words for today and
  // yesterday come from the caller, while the locale picks the weekday and month names.
  EXPECT_EQ(formatDaySectionLabel(at(2025, 1, 5, 12, 0), "en", "Today", "Yesterday"), "Sunday, Jan 5");
  EXPECT_EQ(formatDaySectionLabel(at(2024, 1, 5, 12, 0), "en", "Today", "Yesterday"), "Friday, Jan 5, 2024");
  EXPECT_EQ(formatDaySectionLabel(at(2024, 1, 5, 12, 0), "hu", "Ma", "Tegnap"), "péntek, jan. 5, 2024");
  EXPECT_EQ(formatMenuTimestamp(at(2025, 1, 5, 14, 7), "en"), "Jan 5 2:07 PM");
  EXPECT_EQ(formatMenuTimestamp(at(2025, 1, 5, 14, 7), "hu"), "jan. 5. 14:07");
}

TEST_F(TimeFormatTest, SeenStatusInBothLanguages) {
  // Rows follow the order of precedence: driving beats online, and online needs no last-seen time.
  // Without either, a missing or future time gives an empty text. 60 seconds starts the minutes
  // and 60 minutes the hours; 37 hours back, on the previous date, reads as yesterday.
  struct Case {
    Timestamp now;
    std::optional<Timestamp> seen;
    bool online, driving;
    const char *en, *hu;
  } cases[] = {
      {at(2025, 3, 12, 10, 0), std::nullopt, true, true, "Driving", "Vezet"},
      {at(2025, 3, 12, 10, 0), std::nullopt, true, false, "Online now", "Jelenleg online"},
      {at(2025, 3, 12, 10, 0), std::nullopt, false, false, "", ""},
      {at(2025, 3, 12, 10, 0), at(2025, 3, 12, 10, 5), false, false, "", ""},
      {at(2025, 3, 12, 10, 0), at(2025, 3, 12, 9, 59, 30), false, false, "Seen just now", "Épp most látta"},
      {at(2025, 3, 12, 10, 0), at(2025, 3, 12, 9, 59), false, false, "Seen 1 minute ago", "1 perce látta"},
      {at(2025, 3, 12, 10, 0), at(2025, 3, 12, 9, 15), false, false, "Seen 45 minutes ago", "45 perce látta"},
      {at(2025, 3, 12, 10, 0), at(2025, 3, 12, 9, 0), false, false, "Seen 1 hour ago at 09:00", "1 órája látta 9:00-kor"},
      // The hour rule comes before the yesterday rule.
      {at(2025, 3, 12, 10, 0), at(2025, 3, 11, 14, 0), false, false, "Seen 20 hours ago at 14:00",
       "20 órája látta 14:00-kor"},
      {at(2025, 3, 12, 23, 0), at(2025, 3, 11, 10, 0), false, false, "Seen yesterday at 10:00",
       "Tegnap látta 10:00-kor"},
      {at(2025, 3, 12, 10, 0), at(2025, 3, 9, 8, 5), false, false, "Seen Sunday at 08:05", "Látta: vasárnap 8:05-kor"},
      {at(2025, 3, 12, 10, 0), at(2025, 1, 5, 8, 5), false, false, "Seen Jan 5 at 08:05", "Látta: jan. 5 8:05-kor"},
      {at(2025, 3, 12, 10, 0), at(2024, 1, 5, 8, 5), false, false, "Seen Jan 5, 2024 at 08:05",
       "Látta: jan. 5, 2024 8:05-kor"},
  };
  for (const auto& c : cases) {
    setNow(c.now);
    // The localization object and the locale code are separate arguments, so each call has to pass
    // a matching pair.
    EXPECT_EQ(formatSeenStatus(c.driving, en_, c.seen, "en", c.online), c.en);
    EXPECT_EQ(formatSeenStatus(c.driving, hu_, c.seen, "hu", c.online), c.hu);
  }
}

TEST_F(TimeFormatTest, PeoplePresenceLabel) {
  // Unlike the seen status, this label has no wording for under a minute: 50 seconds back already
  // counts as 1m. Longer spans are cut down, so 3 h 30 min gives 3h.
  struct Case {
    Timestamp now;
    std::optional<Timestamp> seen;
    bool online;
    const char *en, *hu;
  } cases[] = {
      {at(2025, 3, 12, 10, 0), std::nullopt, true, "Online", "Online"},
      {at(2025, 3, 12, 10, 0), at(2025, 3, 12, 9, 59, 10), false, "1m ago", "1 perce"},
      {at(2025, 3, 12, 10, 0), at(2025, 3, 12, 6, 30), false, "3h ago", "3 órája"},
      {at(2025, 3, 12, 10, 0), at(2025, 3, 11, 6, 30), false, "Yesterday", "Tegnap"},
      {at(2025, 3, 12, 10, 0), at(2025, 3, 8, 6, 30), false, "Saturday", "szombat"},
      {at(2025, 3, 12, 10, 0), at(2025, 2, 8, 6, 30), false, "Feb 8", "febr. 8"},
  };
  for (const auto& c : cases) {
    setNow(c.now);
    EXPECT_EQ(formatPeoplePresenceLabel(false, en_, c.seen, "en", c.online), c.en);
    EXPECT_EQ(formatPeoplePresenceLabel(false, hu_, c.seen, "hu", c.online), c.hu);
  }
}

TEST(PresenceVisibility, WhoSeesWhom) {
  AppUser viewer, subject, admin1, admin2, bot;
  viewer.id = "v";
  subject.id = "s";
  // All three presence fields are filled in, since the masking checks below would pass on default
  // values even if nothing were masked.
  subject.online = true;
  subject.inCar = true;
  subject.lastSeenAt = at(2025, 1, 1, 0, 0);
  admin1.id = "a1";
  admin1.role = "admin";
  admin2.id = "a2";
  admin2.role = "admin";
  bot.id = "b";
  bot.isBot = true;
  // With the flag off, presence stays visible in three cases: between two admins, for a bot, and
  // for oneself. Being an admin is not enough to see an ordinary user.
  EXPECT_TRUE(canSeeUserPresence(true, viewer, subject));
  EXPECT_FALSE(canSeeUserPresence(false, viewer, subject));
  EXPECT_TRUE(canSeeUserPresence(false, admin1, admin2));
  EXPECT_FALSE(canSeeUserPresence(false, admin1, subject));
  EXPECT_TRUE(canSeeUserPresence(false, viewer, bot));
  EXPECT_TRUE(canSeeUserPresence(false, viewer, viewer));
  auto masked = maskPresenceForViewer(false, viewer, subject);
  EXPECT_FALSE(masked.online);
  EXPECT_FALSE(masked.inCar);
  EXPECT_FALSE(masked.lastSeenAt.has_value());
  // The same subject still shows as online, so the masking above worked on a copy.
  EXPECT_TRUE(maskPresenceForViewer(true, viewer, subject).online);
}

TEST_F(TimeFormatTest, SameChatDayFollowsTheLocalCalendarAcrossOffsetsAndZones) {
  auto utc = [](int y, int mo, int d, int h, int mi, int s = 0) {
    return time_point_cast<microseconds>(sys_days(year{y} / mo / d) + hours(h) + minutes(mi) + seconds(s));
  };
  // On 30 March the offset goes from +1 to +2, so local midnight falls at 22:00 UTC; a fixed +1
  // would put it at 23:00. Before 1970 the day number has to round down: 22:59 UTC is 60 seconds
  // before the local epoch day, and rounding toward zero would join it with 00:30 on 1 January.
  struct Case {
    const char* zone;
    Timestamp a, b;
    bool same;
  } cases[] = {
      {"Europe/Budapest", utc(2025, 3, 29, 22, 59, 59), utc(2025, 3, 29, 23, 0), false},  // local midnight
      {"Europe/Budapest", utc(2025, 3, 30, 0, 30), utc(2025, 3, 30, 21, 59, 59), true},   // the day clocks go forward
      {"Europe/Budapest", utc(2025, 3, 30, 21, 59, 59), utc(2025, 3, 30, 22, 0), false},
      {"Europe/Budapest", utc(1969, 12, 31, 10, 0), utc(1969, 12, 31, 22, 59), true},     // before 1970
      {"Europe/Budapest", utc(1969, 12, 31, 22, 59), utc(1969, 12, 31, 23, 30), false},
      {"America/New_York", utc(2025, 1, 15, 4, 59), utc(2025, 1, 15, 5, 0), false},
      {"America/New_York", utc(2025, 1, 15, 5, 0), utc(2025, 1, 16, 4, 59), true},
      {"UTC", utc(2025, 1, 15, 4, 59), utc(2025, 1, 15, 5, 0), true},
  };
  for (const auto& c : cases) {
    setLocalTimeZoneForTesting(c.zone);  // a new zone takes effect at once
    EXPECT_EQ(isSameChatDay(c.a, c.b), c.same) << c.zone;
    // Swapping the arguments must not change the answer.
    EXPECT_EQ(isSameChatDay(c.b, c.a), c.same) << c.zone;
  }
}
