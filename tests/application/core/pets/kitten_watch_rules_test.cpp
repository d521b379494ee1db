// The watch tier's rules: which tiers repeat, the heartbeat's body, how a push moves the tier,
// what counts as a change of the pets and how a new pet list is completed from the old one.
#include <gtest/gtest.h>

#include "application/core/pets/kitten_tracking.h"
#include "application/core/pets/kitten_watch_rules.h"

namespace vantrel {
namespace {

// Builds a pet from the fields the watch rules look at first: its id, its tracker and the live
// flag. All else keeps the defaults of TractivePet, so a test sets just the field it is about.
TractivePet pet(std::string id, std::string tracker, bool live = false) {
  TractivePet p;
  p.id = std::move(id);
  p.trackerId = std::move(tracker);
  p.liveActive = live;
  return p;
}

TEST(KittenWatchRules, OnlyIdleStopsTheHeartbeatAndTheBodyNamesTierAndLiveTrackers) {
  // The tier is streamed into each check, since a failure inside the loop would not otherwise say
  // which one broke.
  for (const char* t : {"home", "map", "live"}) EXPECT_TRUE(kittenWatchTierRepeats(t)) << t;
  EXPECT_FALSE(kittenWatchTierRepeats("idle"));
  // With no live trackers the key is still sent, holding an empty array rather than null or
  // nothing.
  EXPECT_EQ(kittenWatchHeartbeatBody("idle", {}), (nlohmann::json{{"tier", "idle"}, {"liveTrackerIds", nlohmann::json::array()}}));
  // Two plain strings in braces become a JSON array here; nlohmann builds an object only when
  // every element is itself a pair led by a string.
  EXPECT_EQ(kittenWatchHeartbeatBody("live", {"t1", "t2"}), (nlohmann::json{{"tier", "live"}, {"liveTrackerIds", {"t1", "t2"}}}));
}

TEST(KittenWatchRules, ATrackerPicturePathKeepsThePetIdInOneSegment) {
  EXPECT_EQ(KittenTrackingNotifier::petAvatarPath("p1"), "/api/tractive/pets/p1/avatar");
  // A raw slash would add path segments and a raw question mark would start a query, so the
  // request would end up at another route. Escaped, "../admin?x=1" stays one segment between
  // "pets" and "avatar".
  EXPECT_EQ(KittenTrackingNotifier::petAvatarPath("../admin?x=1"), "/api/tractive/pets/..%2Fadmin%3Fx%3D1/avatar");
}

TEST(KittenWatchRules, APushMovesTheTierBetweenLiveAndMapButNeverLeavesIdle) {
  // Only p1 is live, so an expected list of {"t1"} shows both that tracker ids are used, not pet
  // ids, and that p2's tracker is left out.
  const std::vector<TractivePet> oneLive{pet("p1", "t1", true), pet("p2", "t2")};
  const std::vector<TractivePet> noneLive{pet("p1", "t1"), pet("p2", "t2")};
  struct Case {
    const char* tier;
    bool liveBefore;
    std::vector<TractivePet> merged;
    // Empty means the push leaves the watch alone. A value is returned even when the tier stays
    // "live", because the list of live trackers belongs to the watch too. Falling back to "map"
    // needs both the "live" tier and liveBefore: "live" with liveBefore false and no live pet
    // gives nothing.
    std::optional<KittenWatch> expected;
  } cases[] = {
      {"map", false, oneLive, KittenWatch{"live", {"t1"}}},
      {"home", false, oneLive, KittenWatch{"live", {"t1"}}},
      {"idle", false, oneLive, std::nullopt},
      {"live", true, noneLive, KittenWatch{"map", {}}},
      {"map", true, noneLive, std::nullopt},  // only "live" falls back to "map"
      {"home", true, noneLive, std::nullopt},
      {"live", false, noneLive, std::nullopt},
      {"live", true, oneLive, KittenWatch{"live", {"t1"}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kittenTierAfterPush(c.tier, c.liveBefore, c.merged), c.expected) << c.tier << " " << c.liveBefore;
}

TEST(KittenWatchRules, TheHomeGoesIdleWhenCoveredAndAsksForHomeOnlyWhileItsCardShows) {
  struct Case {
    // Being covered is decided first, so a covered home is idle even with its card showing.
    // Loading alone yields no tier, neither "home" nor "idle".
    bool covered, card, loading;
    std::optional<std::string> tier;
  } cases[] = {
      {true, true, false, "idle"},  {true, false, false, "idle"},       {false, true, false, "home"},
      {false, false, true, std::nullopt}, {false, false, false, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kittenHomeWatchTier(c.covered, c.card, c.loading), c.tier) << c.covered << c.card << c.loading;
}

TEST(KittenWatchRules, TheHomeCardShowsPetsAndItsPlaceholderOnlyWhileLoadingWithoutThem) {
  struct Case {
    // The rows below fill these seven inputs and then the two results by position, so a new flag
    // has to be added at the same place in each row.
    bool server, access, tracking, homeCard, pets, loaded, refreshing;
    bool card, placeholder;
  } cases[] = {
      {true, true, true, true, true, true, false, true, false},
      {true, true, true, true, false, false, false, false, true},  // first load
      {true, true, true, true, false, true, true, false, true},   // refreshing without pets
      {true, true, true, true, true, true, true, true, false},    // refreshing with pets: the card stays
      {true, true, true, true, false, true, false, false, false}, // loaded, no pets
      {false, true, true, true, true, true, false, false, false},
      {true, false, true, true, false, false, false, false, false},
      {true, true, false, true, true, true, false, false, false},
      {true, true, true, false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    // A fresh state for each row keeps the pets of one case from leaking into the next.
    KittenTrackingState s;
    s.serverEnabled = c.server;
    s.hasAccess = c.access;
    s.trackingEnabled = c.tracking;
    s.homeCardEnabled = c.homeCard;
    s.loaded = c.loaded;
    s.refreshing = c.refreshing;
    if (c.pets) s.pets = {pet("p1", "t1")};
    // The pointer difference is the row's index. It works only because c is a reference into the
    // array; with a copy the subtraction would be meaningless.
    EXPECT_EQ(s.showHomeCard(), c.card) << &c - cases;
    // The placeholder needs an empty pet list and either no finished load or a running refresh, so
    // a finished load without pets shows neither it nor the card.
    EXPECT_EQ(s.showHomeCardLoading(), c.placeholder) << &c - cases;
  }
}

TEST(KittenWatchRules, OnlyTheFieldsThatMatterCountAsAChange) {
  const std::vector<TractivePet> before{pet("p1", "t1"), pet("p2", "t2")};
  // Copies the list and changes its second pet, so a comparison that looked only at the first one
  // would fail these checks. The list itself is captured by reference and never altered.
  auto with = [&](auto change) {
    auto next = before;
    change(next[1]);
    return kittenPetsMeaningfullyChanged(before, next);
  };
  EXPECT_FALSE(kittenPetsMeaningfullyChanged(before, before));
  EXPECT_TRUE(kittenPetsMeaningfullyChanged(before, {pet("p1", "t1")}));
  // The length is the same here, so the difference has to be found through the pets themselves.
  EXPECT_TRUE(kittenPetsMeaningfullyChanged(before, {pet("p1", "t1"), pet("p3", "t3")}));
  EXPECT_TRUE(with([](TractivePet& p) { p.lat = 47.1; }));
  EXPECT_TRUE(with([](TractivePet& p) { p.liveActive = true; }));
  EXPECT_TRUE(with([](TractivePet& p) { p.batteryPercent = 40; }));
  EXPECT_TRUE(with([](TractivePet& p) { p.dailyWalkMeters = 120; }));
  EXPECT_TRUE(with([](TractivePet& p) { p.activityState = "sleeping"; }));
  // Vitals, raw fixes, names and the walk's day alone are no change.
  EXPECT_FALSE(with([](TractivePet& p) { p.heartRateBpm = 80; }));
  // A moved lat counts as a change while a moved rawLat does not, so a caller that relies on this
  // rule alone is not told about new raw fixes.
  EXPECT_FALSE(with([](TractivePet& p) { p.rawLat = 47.2; }));
  EXPECT_FALSE(with([](TractivePet& p) { p.name = "Other"; }));
  EXPECT_FALSE(with([](TractivePet& p) { p.dailyWalkDay = "2026-01-01"; }));
}

TEST(KittenWatchRules, APetWithoutBatteryOrWalkKeepsTheEarlierValuesInTheNewOrder) {
  TractivePet old1 = pet("p1", "t1");
  old1.batteryPercent = 55;
  old1.dailyWalkMeters = 800;
  old1.dailyWalkDay = "2026-03-07";
  old1.supportsVitals = true;
  old1.heartRateBpm = 70;
  TractivePet old2 = pet("p2", "t2");
  old2.batteryPercent = 20;
  old2.dailyWalkMeters = 10;

  TractivePet new1 = pet("p1", "t1");  // lacks everything
  TractivePet new2 = pet("p2", "t2");  // full: taken as it is
  // Battery and walk each differ by one from the old pet's 20 and 10, so a value wrongly carried
  // over would show.
  new2.batteryPercent = 19;
  new2.dailyWalkMeters = 11;
  TractivePet new3 = pet("p3", "t3");  // new: nothing to take
  // The new list comes first and sets both order and membership; the old one is searched by pet.
  // The result is p3, p1, p2 although the old order was p1, p2.
  const auto merged = mergeKittenPetBatteries({new3, new1, new2}, {old1, old2});
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[0], new3);
  EXPECT_EQ(merged[1].batteryPercent, 55);
  EXPECT_EQ(merged[1].dailyWalkMeters, 800);
  EXPECT_EQ(merged[1].dailyWalkDay, "2026-03-07");
  // The vitals are carried over along with battery and walk when the new pet lacks them.
  EXPECT_TRUE(merged[1].supportsVitals);
  EXPECT_EQ(merged[1].heartRateBpm, 70);
  // Compares the whole pet, so no field of a complete one may be touched by the merge.
  EXPECT_EQ(merged[2], new2);
}

}  // namespace
}  // namespace vantrel
