// The tracker's full sync against the development server: the module status read strictly (only
// the JSON value true opens it), settings and pets together and the zones loaded after them, an
// empty pets answer that keeps the pets shown, the 8 s retry after a failure with nothing known
// (fake clock), the server's pet-module switch, signing out and in again, and ensureLoaded's own
// refreshes. Each test has preferences of its own, so no stored copy crosses between tests.
#include <gtest/gtest.h>

#include "application/core/pets/kitten_tracking.h"
#include "application/core/pets/kitten_tracking_cache.h"
#include "application/core/session/app_feature_flags.h"
#include "application/core/session/session_state.h"
#include "platform/async/clock.h"
#include "support/scoped_test_prefs.h"
#include "support/shared_state_fixture.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::pumpUntil;
using testsupport::pumpUntilIdle;

json syncPet(const std::string& id, const std::string& name, int battery) {
  return {{"id", id}, {"trackerId", "T-" + id}, {"name", name}, {"lat", 47.5}, {"lng", 19.0}, {"batteryPercent", battery},
          {"dailyWalkMeters", 100}};
}
json syncZone(const std::string& id) {
  return {{"id", id}, {"name", id}, {"type", "safe"}, {"enabled", true},
          {"polygon", json::array({{{"lat", 47.5}, {"lng", 19.0}}, {{"lat", 47.6}, {"lng", 19.0}}, {{"lat", 47.6}, {"lng", 19.1}}})}};
}

class KittenTrackingSyncTest : public testsupport::SharedStateTest {
 protected:
  void SetUp() override {
    SharedStateTest::SetUp();
    prefs_ = std::make_unique<testsupport::ScopedTestPrefs>(dir_->path());
    setUpTracker({{"enabled", true}, {"access", true}, {"resetReports", true},
                  {"sync", {{"statusAnswer", nullptr}, {"statusFail", nullptr}, {"settingsDelayMs", 0}, {"zonesDelayMs", 0}}},
                  {"pets", {syncPet("p1", "Borak", 80), syncPet("p2", "Tessu", 30)}},
                  {"zones", {syncZone("tractive:yard"), syncZone("house:main")}}});
  }
  void TearDown() override {
    SharedStateTest::TearDown();
    prefs_.reset();
  }
  void setUpTracker(json extra) {
    extra["email"] = "demo1@example.com";
    server_->call("POST", "/api/dev/tractive", extra);
  }
  KittenTrackingNotifier& tracker() { return platform::state::notifierOf(*container_, kittenTrackingProvider); }
  const KittenTrackingState& state() { return container_->read(kittenTrackingProvider); }
  json calls() { return server_->call("GET", "/api/dev/tractive/watch?email=demo1%40example.com")["syncCalls"]; }
  int statusCalls() { return calls()["status"].get<int>(); }
  // The notifier made while signed in refreshes by itself after the first frame; waits for it.
  void buildAndLoad() {
    tracker();
    ASSERT_TRUE(pumpUntil([&] { return statusCalls() >= 1 && state().loaded && !state().refreshing; }));
    ASSERT_TRUE(pumpUntilIdle());
  }
  void refreshNow() {
    platform::blockOn(tracker().refresh(), 30s);
    ASSERT_TRUE(pumpUntilIdle());
  }
  // Sets the server's pets, which it pushes to the app, and waits until the push has landed.
  void pushPets(json pets) {
    setUpTracker({{"pets", std::move(pets)}});
    ASSERT_TRUE(pumpUntilDelivered());
  }
  bool cached() { return platform::prefs::Preferences::instance().getString(kKittenTrackingCacheKey).has_value(); }
  std::unique_ptr<testsupport::ScopedTestPrefs> prefs_;
};

TEST_F(KittenTrackingSyncTest, SettingsAndPetsComeTogetherAndTheZonesAfterThem) {
  signIn();
  buildAndLoad();
  EXPECT_TRUE(state().loaded && state().hasAccess && !state().refreshing);
  EXPECT_EQ(state().pets.size(), 2u);
  // The zones are a load of their own after the rest (not awaited by the refresh).
  ASSERT_TRUE(pumpUntil([&] { return state().geofences.size() == 2; }));
  EXPECT_EQ(calls(), (json{{"status", 1}, {"settings", 1}, {"pets", 1}}));
  EXPECT_TRUE(cached());

  // An empty pets answer is no news: the refresh keeps the pets, and so does a pets refresh.
  setUpTracker({{"pets", json::array()}});
  refreshNow();
  EXPECT_EQ(state().pets.size(), 2u);
  platform::blockOn(tracker().refreshPets(), 30s);
  EXPECT_EQ(state().pets.size(), 2u);
  // A pet without battery and walk takes them from the one known.
  setUpTracker({{"pets", {{{"id", "p1"}, {"trackerId", "T-p1"}, {"name", "Borak"}, {"lat", 47.51}, {"lng", 19.0}}}}});
  refreshNow();
  ASSERT_EQ(state().pets.size(), 1u);
  EXPECT_EQ(state().pets[0].batteryPercent, std::optional<int>(80));
  EXPECT_EQ(state().pets[0].lat, std::optional<double>(47.51));
}

// A forced load starts anew (the server asks the tracker service again) and an unforced call
// while it runs joins it rather than asking a second time.
TEST_F(KittenTrackingSyncTest, AnUnforcedZoneLoadJoinsARunningForcedOne) {
  signIn();
  buildAndLoad();
  ASSERT_TRUE(pumpUntil([&] { return state().geofences.size() == 2; }));
  setUpTracker({{"resetReports", true}, {"sync", {{"zonesDelayMs", 400}}}});
  auto forced = tracker().loadGeofences(true);
  auto joined = tracker().loadGeofences();
  EXPECT_EQ(platform::blockOn(std::move(forced), 30s), std::optional<std::size_t>(2));
  EXPECT_EQ(platform::blockOn(std::move(joined), 30s), std::optional<std::size_t>(2));
  const auto zoneCalls = server_->call("GET", "/api/dev/tractive/watch?email=demo1%40example.com")["zoneCalls"];
  EXPECT_EQ(zoneCalls, json::array({{{"refresh", "1"}}}));
}

TEST_F(KittenTrackingSyncTest, OnlyTheJsonValueTrueOpensTheModule) {
  signIn();
  buildAndLoad();
  ASSERT_TRUE(pumpUntil([&] { return state().geofences.size() == 2; }));
  ASSERT_TRUE(cached());
  struct Case {
    json answer;
    bool serverEnabled;
  } cases[] = {{{{"enabled", true}, {"access", "true"}}, true},
               {{{"enabled", "true"}, {"access", true}}, false},
               {{{"enabled", true}}, true},
               {{{"enabled", false}, {"access", true}}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.dump());
    setUpTracker({{"sync", {{"statusAnswer", c.answer}}}, {"pets", {syncPet("p1", "Borak", 80)}}});
    refreshNow();
    EXPECT_FALSE(state().hasAccess);
    EXPECT_EQ(state().serverEnabled, c.serverEnabled);
    EXPECT_TRUE(state().pets.empty());
    EXPECT_EQ(state().geofences.size(), 2u) << "zones stay";
    EXPECT_FALSE(cached()) << "the stored copy goes";
    // A push of the pets after the module closed brings back neither them nor the stored copy.
    ASSERT_NO_FATAL_FAILURE(pushPets({syncPet("p2", "Tessu", 30)}));
    EXPECT_TRUE(state().pets.empty());
    EXPECT_FALSE(cached());
    // Opened again for the next case.
    setUpTracker({{"sync", {{"statusAnswer", nullptr}}}});
    refreshNow();
    ASSERT_TRUE(state().hasAccess);
  }
}

TEST_F(KittenTrackingSyncTest, AFailureWithNothingKnownAsksAgainEightSecondsLater) {
  signIn();
  platform::ScopedFakeClock clock;
  setUpTracker({{"sync", {{"statusFail", 500}}}});
  buildAndLoad();
  EXPECT_TRUE(state().loaded);
  EXPECT_FALSE(state().refreshing);
  EXPECT_EQ(statusCalls(), 1);
  clock.advance(7s);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(statusCalls(), 1);
  setUpTracker({{"sync", {{"statusFail", nullptr}}}});
  clock.advance(1s);
  ASSERT_TRUE(pumpUntil([&] { return state().hasAccess && state().pets.size() == 2; }));
  EXPECT_EQ(statusCalls(), 2);
  // With pets known, a failure that is not a time-out asks nothing more.
  setUpTracker({{"sync", {{"statusFail", 503}}}});
  refreshNow();
  EXPECT_EQ(state().pets.size(), 2u);
  clock.advance(30s);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(statusCalls(), 3);
}

TEST_F(KittenTrackingSyncTest, EnsureLoadedRunsItsOwnRefreshUntilPetsOrNoAccessAreKnown) {
  signIn();
  // Two calls on a never-loaded state: each runs a refresh of its own.
  auto first = tracker().ensureLoaded();
  auto second = tracker().ensureLoaded();
  platform::blockOn(std::move(first), 30s);
  platform::blockOn(std::move(second), 30s);
  ASSERT_TRUE(pumpUntilIdle());
  // Both ran, and the notifier's own refresh after the first frame came beside them.
  EXPECT_EQ(statusCalls(), 3);
  const int after = statusCalls();
  platform::blockOn(tracker().ensureLoaded(), 30s);
  EXPECT_EQ(statusCalls(), after) << "pets are known";
}

TEST_F(KittenTrackingSyncTest, ThePetModuleSwitchStopsTheTrackerAndOnAgainRefreshes) {
  signIn();
  const auto me = server_->call("GET", "/api/users/me", nullptr, token_)["user"];
  platform::state::notifierOf(*container_, sessionProvider).setSession(SessionState::online(AppUser::fromJson(me)));
  buildAndLoad();
  ASSERT_TRUE(state().hasAccess);
  tracker().setWatchTier("map");
  auto& flags = platform::state::notifierOf(*container_, appFeatureFlagsProvider);
  server_->call("PATCH", "/api/admin/feature-flags", {{"kittenModuleEnabled", false}}, token_);
  platform::blockOn(flags.refreshFromServer(), 30s);
  ASSERT_TRUE(pumpUntil([&] { return !state().hasAccess; }));
  EXPECT_FALSE(state().serverEnabled);
  EXPECT_EQ(state().pets.size(), 2u) << "the pets stay";
  EXPECT_EQ(tracker().watchTier(), "idle");
  const int before = statusCalls();
  server_->call("PATCH", "/api/admin/feature-flags", {{"kittenModuleEnabled", true}}, token_);
  platform::blockOn(flags.refreshFromServer(), 30s);
  ASSERT_TRUE(pumpUntil([&] { return state().hasAccess && statusCalls() == before + 1; }));
}

TEST_F(KittenTrackingSyncTest, SigningOutForgetsAndSigningInAgainTakesPushesAndRefreshes) {
  signIn();
  buildAndLoad();
  ASSERT_EQ(state().pets.size(), 2u);
  const auto me = container_->read(signedInUserInputProvider);
  setInput(*container_, signedInUserInputProvider, std::optional<AppUser>());
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(state(), KittenTrackingState{});
  EXPECT_FALSE(cached());
  // A push while signed out changes nothing.
  setUpTracker({{"pets", {syncPet("p1", "Borak", 55)}}});
  ASSERT_TRUE(pumpUntilDelivered());
  EXPECT_TRUE(state().pets.empty());

  const int before = statusCalls();
  setInput(*container_, signedInUserInputProvider, me);
  ASSERT_TRUE(pumpUntil([&] { return statusCalls() == before + 1 && state().pets.size() == 1; }));
  setUpTracker({{"pets", {syncPet("p1", "Borak", 40), syncPet("p3", "Mimi", 12)}}});
  ASSERT_TRUE(pumpUntil([&] { return state().pets.size() == 2; })) << "the push arrived";
  EXPECT_EQ(state().pets[1].name, "Mimi");
}

}  // namespace
}  // namespace vantrel
