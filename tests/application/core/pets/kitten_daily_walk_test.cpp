// Today's walk: the poll schedule by hour, the local day key, the distance texts, which value a
// pet shows, and how an answer and the pet records fill the state.
#include <gtest/gtest.h>

#include "application/core/pets/kitten_daily_walk.h"

namespace vantrel {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// The hours stand on both sides of each change, 6 against 7 and 20 against 21. The evening rate
// holds from 21 to 23 and ends at midnight, where hour 0 already has the longest wait of 12600 s.
TEST(KittenDailyWalk, ThePollSlowsDownInTheEveningAndAtNight) {
  struct Case {
    int hour;
    seconds interval;
  } cases[] = {{0, 12600s}, {6, 12600s}, {7, 600s}, {12, 600s}, {20, 600s}, {21, 3600s}, {23, 3600s}};
  for (const auto& c : cases) EXPECT_EQ(kittenDailyWalkRefreshInterval(c.hour), c.interval) << c.hour;
}

TEST(KittenDailyWalk, TheDayKeyIsTheLocalCalendarDate) {
  // One fixed instant serves three offsets, given in minutes east of UTC. It lies 30 minutes
  // before midnight, so an offset of 60 is enough to move the key to the next day.
  const auto t = sys_days{year{2026} / 3 / 7} + 23h + 30min;  // 23:30 UTC
  EXPECT_EQ(kittenLocalDayKey(t, 0), "2026-03-07");
  EXPECT_EQ(kittenLocalDayKey(t, 60), "2026-03-08");    // 00:30 east of UTC
  EXPECT_EQ(kittenLocalDayKey(t, -300), "2026-03-07");  // 18:30 west of it
  // 01:00 less 120 minutes is 23:00 on the day before, so day, month and year all have to roll
  // back together.
  EXPECT_EQ(kittenLocalDayKey(sys_days{year{2026} / 1 / 1} + 1h, -120), "2025-12-31");
}

TEST(KittenDailyWalk, DistancesReadInMetresThenKilometres) {
  // The unit and the number of decimals follow the unrounded metres. 999.5 is still below 1000 and
  // so reads "1000 m", and 9999 still gets two decimals as "10.00 km", while 10000 gets one.
  struct Case {
    double meters;
    const char* text;
  } cases[] = {{0, "0 m"},         {640.4, "640 m"},     {640.5, "641 m"},     {999.5, "1000 m"},
               {1234, "1.23 km"}, {9999, "10.00 km"}, {10000, "10.0 km"}, {12345, "12.3 km"}};
  for (const auto& c : cases) EXPECT_EQ(formatKittenWalkDistance(c.meters), c.text) << c.meters;
}

TEST(KittenDailyWalk, APetShowsTheLargerOfTodaysRecordAndTheStateValue) {
  KittenDailyWalkState s;
  s.metersByPetId["p1"] = 650;
  TractivePet p;
  p.id = "p1";
  p.dailyWalkMeters = 800;
  p.dailyWalkDay = "2026-03-07";
  EXPECT_EQ(kittenWalkMetersFor(p, s, "2026-03-07"), 800);
  EXPECT_EQ(kittenWalkMetersFor(p, s, "2026-03-08"), 650);  // yesterday's record does not count
  s.metersByPetId["p1"] = 900;
  EXPECT_EQ(kittenWalkMetersFor(p, s, "2026-03-07"), 900);
  EXPECT_EQ(kittenWalkMetersFor(p, KittenDailyWalkState{}, "2026-03-07"), 800);
  // With no state value and a record from another day the result is empty, not 0, so an unknown
  // walk stays distinct from a walk of no length.
  EXPECT_EQ(kittenWalkMetersFor(p, KittenDailyWalkState{}, "2026-03-08"), std::nullopt);
}

TEST(KittenDailyWalk, AnAnswerReplacesTheMapAndAMalformedOneFails) {
  const auto s = kittenDailyWalkFromResponse(
      {{"pets", {{{"petId", "p1"}, {"distanceMeters", 1200.5}}, {{"distanceMeters", 5}}, {{"petId", "p2"}, {"distanceMeters", 0}}}},
       {"day", "2026-03-07"}});
  // The entry without a petId is skipped, but p2 stays in the map, because a distance of 0 is a
  // value like any other.
  EXPECT_EQ(s.metersByPetId, (std::map<std::string, double>{{"p1", 1200.5}, {"p2", 0}}));
  EXPECT_TRUE(s.hasFetched);
  EXPECT_FALSE(s.loading);
  EXPECT_EQ(s.dayKey, "2026-03-07");
  // A missing pet list and a null day are accepted and give an empty map.
  EXPECT_TRUE(kittenDailyWalkFromResponse({{"day", nullptr}}).metersByPetId.empty());
  // A missing petId is only skipped, but one of the wrong type throws, as does a distance that is
  // text or absent.
  for (const nlohmann::json& bad : {nlohmann::json::array(), nlohmann::json{{"pets", "x"}},
                                    nlohmann::json{{"pets", {{{"petId", "p1"}, {"distanceMeters", "12"}}}}},
                                    nlohmann::json{{"pets", {{{"petId", 7}, {"distanceMeters", 12}}}}},
                                    nlohmann::json{{"pets", {{{"petId", "p1"}}}}}})
    EXPECT_THROW(kittenDailyWalkFromResponse(bad), std::exception) << bad.dump();
}

TEST(KittenDailyWalk, TodaysPetRecordsMergeInKeepingTheLargerValue) {
  KittenDailyWalkState s;
  s.metersByPetId = {{"p1", 900}, {"p2", 100}};
  TractivePet a, b, c;
  a.id = "p1";
  a.dailyWalkMeters = 700;  // smaller: the state's stays
  a.dailyWalkDay = "2026-03-07";
  b.id = "p2";
  b.dailyWalkMeters = 300;
  b.dailyWalkDay = "2026-03-07";
  c.id = "p3";
  c.dailyWalkMeters = 50;
  c.dailyWalkDay = "2026-03-06";  // not today
  const auto merged = kittenDailyWalkMergedWithPets(s, {a, b, c}, "2026-03-07");
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->metersByPetId, (std::map<std::string, double>{{"p1", 900}, {"p2", 300}}));
  // The test set neither field on s, so both values have to come from the merge.
  EXPECT_TRUE(merged->hasFetched);
  EXPECT_EQ(merged->dayKey, "2026-03-07");
  // With no record from today there is nothing to merge, and the result is empty instead of a copy
  // of s.
  EXPECT_FALSE(kittenDailyWalkMergedWithPets(s, {c}, "2026-03-07"));
}

}  // namespace
}  // namespace vantrel
