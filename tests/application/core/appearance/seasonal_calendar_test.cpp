/*
 * Checks which seasonal theme a given day brings. The first tests cover the parts: holiday dates,
 * month-day strings read from birth dates, and the event key that names a theme together with its
 * person or cat. The last one feeds whole SeasonalInputs to resolveSeasonalTheme and compares the
 * key of the result, so ranking, the off switch, snoozing and previews are tested together. The
 * day is always passed in, so the results do not depend on when the tests run.
 */
#include <gtest/gtest.h>

#include "application/core/appearance/seasonal_calendar.h"

using namespace vantrel;

namespace {

// today picks the event, while now only serves to judge whether a preview has ended. The real
// clock is fine for it, because the cases set the preview's end relative to this same value.
SeasonalInputs on(int y, int m, int d) {
  SeasonalInputs in;
  in.today = {y, m, d};
  in.now = std::chrono::system_clock::now();
  return in;
}

// Turns the result into a plain string, so an expected "none" and an expected key fit in the same
// table column.
std::string describe(const std::optional<SeasonalThemeSelection>& s) {
  if (!s) return "none";
  return seasonalEventKey(*s);
}

}  // namespace

TEST(SeasonalCalendar, HolidaysFallOnTheirDaysOnly) {
  // Christmas spans three days, and the product's day returns on 18 June in any year, even an
  // earlier one. Memorial Day is the last Monday in May and Thanksgiving the fourth Thursday in
  // November: in 2027 the first Thursday is the 4th, so the fourth is the 25th.
  struct Case {
    LocalDate date;
    std::optional<UsHoliday> want;
  } cases[] = {
      {{2025, 12, 23}, std::nullopt},        {{2025, 12, 24}, UsHoliday::christmas},
      {{2025, 12, 25}, UsHoliday::christmas}, {{2025, 12, 26}, UsHoliday::christmas},
      {{2025, 12, 27}, std::nullopt},        {{2025, 12, 31}, UsHoliday::newYearsEve},
      {{2026, 1, 1}, UsHoliday::newYear},    {{2026, 1, 2}, std::nullopt},
      {{2026, 7, 4}, UsHoliday::independenceDay}, {{2026, 10, 31}, UsHoliday::halloween},
      {{2024, 6, 18}, UsHoliday::vantrelBorn}, {{2031, 6, 18}, UsHoliday::vantrelBorn},
      {{2025, 5, 26}, UsHoliday::memorialDay}, {{2026, 5, 25}, UsHoliday::memorialDay},
      {{2027, 5, 31}, UsHoliday::memorialDay}, {{2026, 5, 26}, std::nullopt},
      {{2025, 11, 27}, UsHoliday::thanksgiving}, {{2026, 11, 26}, UsHoliday::thanksgiving},
      {{2027, 11, 25}, UsHoliday::thanksgiving}, {{2026, 11, 27}, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(usHolidayOn(c.date), c.want) << c.date.year << "-" << c.date.month << "-" << c.date.day;
  EXPECT_EQ(memorialDay(2025), (LocalDate{2025, 5, 26}));
  EXPECT_EQ(thanksgiving(2027), (LocalDate{2027, 11, 25}));
}

TEST(SeasonalCalendar, MonthDaysAndDaysSinceTheBirth) {
  EXPECT_EQ(mmDdOf({2026, 8, 5}), "08-05");
  // Spaces around the date, a time after it and the compact form without dashes are all accepted.
  // Text that is no date gives nullopt, as does a missing value.
  struct Case {
    std::optional<std::string> stored;
    std::optional<std::string> want;
  } cases[] = {{"2019-08-15", "08-15"},          {"2019-08-15T10:00:00Z", "08-15"}, {" 2019-08-15 ", "08-15"},
               {"20190815T103000Z", "08-15"},            {"soon", std::nullopt},            {"", std::nullopt},
               {std::nullopt, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(mmDdFromBirthDate(c.stored), c.want) << c.stored.value_or("none");
  using Pets = std::vector<std::pair<std::optional<std::string>, std::string>>;
  // With no pets recorded each cat has a fixed fallback day.
  EXPECT_EQ(tessuBirthdayMmDdFromVetrane({}), "08-15");
  EXPECT_EQ(borakBirthdayMmDdFromVetrane({}), "06-15");
  // Names are compared without regard to case or outer spaces, and the first match wins: 03-02,
  // not 01-01.
  EXPECT_EQ(tessuBirthdayMmDdFromVetrane(Pets{{"2020-03-02", " TESSU "}, {"2021-01-01", "Tessu"}}), "03-02");
  // A matching name with an unreadable date also ends at the fallback.
  EXPECT_EQ(borakBirthdayMmDdFromVetrane(Pets{{"unknown", "Borak"}}), "06-15");
  // 18 June 2026 is day 0, and earlier days give 0 too, not a negative count. No 29 February lies
  // between it and 18 June 2027, hence 365.
  EXPECT_EQ(daysSinceVantrelBorn({2026, 6, 1}), 0);
  EXPECT_EQ(daysSinceVantrelBorn({2026, 6, 18}), 0);
  EXPECT_EQ(daysSinceVantrelBorn({2026, 6, 19}), 1);
  EXPECT_EQ(daysSinceVantrelBorn({2027, 6, 18}), 365);
}

TEST(SeasonalCalendar, EventKeys) {
  // The bar is there even without a name, so a snooze stored as "halloween|" matches the key
  // exactly.
  EXPECT_EQ(seasonalEventKey({SeasonalThemeId::halloween, std::nullopt}), "halloween|");
  EXPECT_EQ(seasonalEventKey({SeasonalThemeId::kittenTessu, "Tessu"}), "kittenTessu|tessu");
  // The name is trimmed and put in lower case, so a snooze still matches when the same name is
  // typed with other capitals or spaces.
  EXPECT_EQ(seasonalEventKey({SeasonalThemeId::birthday, "  Anna Kovács "}), "birthday|anna kovács");
}

TEST(SeasonalSelection, RanksBirthdaysOverCatsOverHolidaysAndHonoursSwitchSnoozeAndPreview) {
  // Each case changes just the inputs it is about. The key holds no year, so "christmas|" snoozed
  // once stays hidden on every later Christmas, while Halloween has another key and still shows.
  struct Case {
    const char* name;
    std::function<void(SeasonalInputs&)> set;
    LocalDate today;
    std::string want;
  } cases[] = {
      {"plain day", [](SeasonalInputs&) {}, {2026, 3, 3}, "none"},
      {"christmas", [](SeasonalInputs&) {}, {2026, 12, 25}, "christmas|"},
      {"birth of the product", [](SeasonalInputs&) {}, {2025, 6, 18}, "vantrelBorn|vantrel"},
      {"own birthday over christmas",
       [](SeasonalInputs& in) {
         in.ownBirthday = "12-25";
         in.ownName = "Dora";
       },
       {2026, 12, 25}, "birthday|dora"},
      {"snoozed own birthday hides christmas too",
       [](SeasonalInputs& in) {
         // The snooze is checked against the winner only. The birthday outranks Christmas and is
         // then hidden, and the choice does not move on to the next event.
         in.ownBirthday = "12-25";
         in.ownName = "Dora";
         in.snoozeKey = "birthday|dora";
       },
       {2026, 12, 25}, "none"},
      {"a stored birthday matches only as written", [](SeasonalInputs& in) { in.ownBirthday = " 03-03"; }, {2026, 3, 3}, "none"},
      {"partner's birthday",
       [](SeasonalInputs& in) {
         in.peerBirthdayMmDd = "03-03";
         in.peerDisplayName = "Bence";
       },
       {2026, 3, 3}, "birthday|bence"},
      {"cat without pet tracking", [](SeasonalInputs&) {}, {2026, 8, 15}, "none"},
      {"cat's fallback day", [](SeasonalInputs& in) { in.petsActive = true; }, {2026, 8, 15}, "kittenTessu|tessu"},
      {"second cat's fallback day", [](SeasonalInputs& in) { in.petsActive = true; }, {2026, 6, 15}, "kittenBorak|borak"},
      {"cat's recorded day",
       [](SeasonalInputs& in) {
         // The recorded 31 October replaces the cat's fallback day, and the cat comes before
         // Halloween on that date. Without petsActive neither kind of cat day counts.
         in.petsActive = true;
         in.pets = std::vector<std::pair<std::optional<std::string>, std::string>>{{"2018-10-31", "Borak"}};
       },
       {2026, 10, 31}, "kittenBorak|borak"},
      {"switch off", [](SeasonalInputs& in) { in.enabled = false; }, {2026, 12, 25}, "none"},
      {"snoozed christmas stays hidden next year", [](SeasonalInputs& in) { in.snoozeKey = "christmas|"; }, {2027, 12, 24}, "none"},
      {"another event shows despite a snooze", [](SeasonalInputs& in) { in.snoozeKey = "christmas|"; }, {2026, 10, 31}, "halloween|"},
      {"preview overrides switch and snooze",
       [](SeasonalInputs& in) {
         // The switch is off and the same key is snoozed, so the theme can only come from the
         // preview. It runs for another 30 seconds, on a day that has no event.
         in.enabled = false;
         in.snoozeKey = "halloween|";
         in.preview = SeasonalPreviewOverride{SeasonalThemeId::halloween, in.now + std::chrono::seconds(30)};
       },
       {2026, 3, 3}, "halloween|"},
      {"an ended preview is ignored",
       [](SeasonalInputs& in) { in.preview = SeasonalPreviewOverride{SeasonalThemeId::halloween, in.now - std::chrono::seconds(1)}; },
       {2026, 3, 3}, "none"},
      {"birthday preview names the partner",
       [](SeasonalInputs& in) {
         // With both names present the preview takes the partner's. The next two cases remove them
         // one at a time: first the user's own name is used, then the plain word "birthday".
         in.ownName = "Dora";
         in.peerDisplayName = "Bence";
         in.preview = SeasonalPreviewOverride{SeasonalThemeId::birthday, in.now + std::chrono::seconds(30)};
       },
       {2026, 3, 3}, "birthday|bence"},
      {"birthday preview on home names the user",
       [](SeasonalInputs& in) {
         in.ownName = "Dora";
         in.preview = SeasonalPreviewOverride{SeasonalThemeId::birthday, in.now + std::chrono::seconds(30)};
       },
       {2026, 3, 3}, "birthday|dora"},
      {"birthday preview without names",
       [](SeasonalInputs& in) { in.preview = SeasonalPreviewOverride{SeasonalThemeId::birthday, in.now + std::chrono::seconds(30)}; },
       {2026, 3, 3}, "birthday|birthday"},
  };
  for (const auto& c : cases) {
    // The inputs have to be built before set runs, because the preview cases read in.now to work
    // out when the preview ends.
    auto in = on(c.today.year, c.today.month, c.today.day);
    c.set(in);
    EXPECT_EQ(describe(resolveSeasonalTheme(in)), c.want) << c.name;
  }
}
