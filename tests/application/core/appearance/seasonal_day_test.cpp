// The seasonal theme follows the calendar by itself: at local midnight the day's provider
// publishes the new date and the theme changes on the fake clock without any other input; the
// wait for the next midnight spans 23 or 25 hours on the days the clocks change.
#include <gtest/gtest.h>

#include "application/core/appearance/seasonal_theme.h"
#include "platform/async/clock.h"
#include "platform/state/provider_container.h"
#include "tests/application/core/weather/local_zone.h"

using namespace vantrel;
using namespace std::chrono_literals;

namespace {

std::string seasonalDayKey(const std::optional<SeasonalThemeSelection>& s) { return s ? seasonalEventKey(*s) : "none"; }

TEST(SeasonalDay, TheThemeTurnsAtLocalMidnightOnTheFakeClock) {
  testsupport::ScopedLocalZone zone;
  platform::ScopedFakeClock clock;
  clock.setWallNow(toSystemTime(testsupport::localTime(2026, 12, 31, 23, 59)));
  platform::state::ProviderContainer container;
  std::vector<std::string> seen;
  auto sub = container.listen(chatSeasonalThemeProvider(std::nullopt),
                              [&](const auto*, const std::optional<SeasonalThemeSelection>& s) {
                                seen.push_back(seasonalDayKey(s));
                              });
  const std::string eve = seasonalDayKey(container.read(chatSeasonalThemeProvider(std::nullopt)));
  EXPECT_NE(eve.find("newYearsEve"), std::string::npos) << eve;
  clock.advance(59s);
  EXPECT_TRUE(seen.empty()) << "still the old year";
  clock.advance(1s);
  const std::string day = seasonalDayKey(container.read(chatSeasonalThemeProvider(std::nullopt)));
  EXPECT_NE(day.find("newYear"), std::string::npos) << day;
  EXPECT_EQ(day.find("newYearsEve"), std::string::npos) << day;
  ASSERT_FALSE(seen.empty()) << "published without another input";
  EXPECT_EQ(container.read(seasonalDayProvider), (LocalDate{2027, 1, 1}));
  // And the next midnight is armed again.
  clock.advance(24h);
  EXPECT_EQ(container.read(seasonalDayProvider), (LocalDate{2027, 1, 2}));
  sub.cancel();
  container.dispose();
}

// Christmas covers three days: it starts at the midnight into the 24th, holds across the one into
// the 25th, and ends at the one into the 27th.
TEST(SeasonalDay, ChristmasBeginsHoldsAndEndsAtItsMidnights) {
  testsupport::ScopedLocalZone zone;
  platform::ScopedFakeClock clock;
  clock.setWallNow(toSystemTime(testsupport::localTime(2026, 12, 23, 23, 59)));
  platform::state::ProviderContainer container;
  auto sub = container.listen(chatSeasonalThemeProvider(std::nullopt), [](const auto*, const auto&) {});
  auto shown = [&] { return seasonalDayKey(container.read(chatSeasonalThemeProvider(std::nullopt))); };
  const struct {
    std::chrono::seconds step;
    const char* key;
  } steps[] = {{0s, "none"}, {60s, "christmas|"}, {24h - 60s, "christmas|"}, {60s, "christmas|"},
               {48h - 60s, "christmas|"}, {60s, "none"}};
  for (const auto& s : steps) {
    clock.advance(s.step);
    EXPECT_EQ(shown(), s.key) << std::chrono::system_clock::to_time_t(platform::clock().wallNow());
  }
  sub.cancel();
  container.dispose();
}

TEST(SeasonalDay, TheWaitForMidnightFollowsTheClockChanges) {
  testsupport::ScopedLocalZone zone;
  auto at = [](int y, int m, int d, int h) { return toSystemTime(testsupport::localTime(y, m, d, h, 0)); };
  EXPECT_EQ(timeUntilNextLocalMidnight(at(2026, 5, 1, 12)), 12h);
  EXPECT_EQ(timeUntilNextLocalMidnight(at(2026, 3, 29, 0)), 23h) << "spring forward";
  EXPECT_EQ(timeUntilNextLocalMidnight(at(2026, 10, 25, 0)), 25h) << "fall back";
  EXPECT_EQ(timeUntilNextLocalMidnight(at(2026, 12, 31, 23) + 59min + 59s), 1s);
}

TEST(SeasonalDay, TheSettingsOfferTheFirstOtherUserBornToday) {
  auto user = [](std::string id, std::string name, std::optional<std::string> birthday) {
    AppUser u;
    u.id = std::move(id);
    u.displayName = std::move(name);
    u.birthday = std::move(birthday);
    return u;
  };
  const LocalDate today{2026, 8, 15};
  const std::vector<AppUser> users = {user("me", "Aaron", "08-15"),     user("u3", "zoe", " 08-15 "),
                                      user("u2", "Béla", "08-16"),      user("u5", "Mira", "08-15"),
                                      user("u4", "mira", "08-15"),      user("u6", "Anna", std::nullopt),
                                      user("u7", "Abel", "")};
  const auto peer = peerWithBirthdayToday(today, std::string("me"), users);
  ASSERT_TRUE(peer);
  EXPECT_EQ(peer->id, "u4") << "the smallest lower-cased name, then the smallest id; never the user";
  EXPECT_FALSE(peerWithBirthdayToday({2026, 8, 17}, std::string("me"), users));
  // Trimmed before it is compared: " 08-15 " counts.
  EXPECT_EQ(peerWithBirthdayToday(today, std::string("me"), {users[1]})->id, "u3");
}

}  // namespace
