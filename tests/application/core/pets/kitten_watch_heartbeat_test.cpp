// The tracker's watch tier and today's walks against the development server: heartbeats counted
// on the server on the fake clock, pushes that replace the pets and move the tier, the
// daily-walk poll with its failure and sign-out, and the stale-or-forced pets refresh.
#include <gtest/gtest.h>

#include "application/core/pets/kitten_daily_walk.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/pets/kitten_vitals.h"
#include "application/core/session/session_state.h"
#include "platform/async/clock.h"
#include "support/shared_state_fixture.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::pumpUntil;
using testsupport::pumpUntilIdle;

// Seeds pets on the development server, moves a fake clock forward and counts what the server
// received: heartbeats, walk calls and pets fetches. Access, pets and walk answers are set through
// setUpTracker, which also pushes the pets to the app and empties the reports, so counts start
// again at zero after each call. Tests load the tracker before they set a tier, and install the
// fake clock after that first load, so periods pass only when a test advances it.
json petJson(const std::string& id, const std::string& tracker, const std::string& name, bool live = false) {
  return {{"id", id}, {"trackerId", tracker}, {"name", name}, {"liveActive", live}};
}

class KittenWatchTest : public testsupport::SharedStateTest {
 protected:
  // The server is seeded before signing in, so the account already has access and three pets when
  // the app first asks.
  void SetUp() override {
    SharedStateTest::SetUp();
    setUpTracker(true, {petJson("p1", "t1", "Mici"), petJson("p2", "t2", "Bajusz"), petJson("p3", "t3", "Cirmi")});
    signIn();
  }
  void setUpTracker(bool access, json pets) {
    server_->call("POST", "/api/dev/tractive",
                  {{"email", "demo1@example.com"}, {"enabled", true}, {"access", access}, {"pets", std::move(pets)},
                   {"walk", {{"pets", json::array()}, {"day", nullptr}, {"fail", false}}}, {"resetReports", true}});
  }
  KittenTrackingNotifier& tracker() { return platform::state::notifierOf(*container_, kittenTrackingProvider); }
  const KittenTrackingState& state() { return container_->read(kittenTrackingProvider); }
  void loadTracker() {
    platform::blockOn(tracker().refresh(), 30s);
    ASSERT_TRUE(pumpUntilIdle());
  }
  json reports() { return server_->call("GET", "/api/dev/tractive/watch?email=demo1%40example.com"); }
  json heartbeats() { return reports()["heartbeats"]; }
  // The request log is not emptied here, so the number is a running total and callers compare two
  // readings.
  std::size_t petsFetches() {
    std::size_t n = 0;
    const auto log = server_->call("GET", "/api/dev/requests");
    for (const auto& r : log["requests"])
      n += r["method"] == "GET" && r["path"] == "/api/tractive/pets";
    return n;
  }
  // Waits until the server counted `n` heartbeats and the client saw the last answer.
  ::testing::AssertionResult heartbeatsReach(std::size_t n) {
    if (!pumpUntil([&] { return heartbeats().size() >= n; })) return ::testing::AssertionFailure() << heartbeats().dump();
    if (!pumpUntilIdle()) return ::testing::AssertionFailure() << "not idle";
    // The wait above accepts more than n, so this exact check after settling is what catches a
    // surplus heartbeat.
    if (heartbeats().size() != n) return ::testing::AssertionFailure() << heartbeats().dump();
    return ::testing::AssertionSuccess();
  }
  // Builds the session from the user record the server returns for the current token, so the id
  // and rights match the signed-in account.
  void goOnline() {
    const auto me = server_->call("GET", "/api/users/me", nullptr, token_)["user"];
    platform::state::notifierOf(*container_, sessionProvider).setSession(SessionState::online(AppUser::fromJson(me)));
  }
};

TEST_F(KittenWatchTest, ATierIsReportedAtOnceAndEvery45SecondsUntilIdle) {
  loadTracker();
  platform::ScopedFakeClock clock;
  tracker().setWatchTier("home");
  ASSERT_TRUE(heartbeatsReach(1));
  EXPECT_EQ(heartbeats()[0]["tier"], "home");
  EXPECT_EQ(heartbeats()[0]["liveTrackerIds"], json::array());
  // The two steps enclose the period: nothing new at 44 s, the second heartbeat at 45 s.
  clock.advance(44s);
  ASSERT_TRUE(heartbeatsReach(1));
  clock.advance(1s);
  ASSERT_TRUE(heartbeatsReach(2));
  clock.advance(45s);
  ASSERT_TRUE(heartbeatsReach(3));
  EXPECT_EQ(heartbeats()[2]["tier"], "home");

  // A new tier restarts the period.
  clock.advance(30s);
  tracker().setWatchTier("live", {"t1"});
  ASSERT_TRUE(heartbeatsReach(4));
  EXPECT_EQ(heartbeats()[3]["liveTrackerIds"], json::array({"t1"}));
  // The "home" period had run 30 s when the tier changed, so these 15 s would complete its 45 s
  // and send a fifth heartbeat if the old timer were still running. The new period ends after 30 s
  // more.
  clock.advance(15s);
  ASSERT_TRUE(heartbeatsReach(4));
  clock.advance(30s);
  ASSERT_TRUE(heartbeatsReach(5));

  // "idle" is reported once and then nothing repeats.
  tracker().setWatchTier("idle");
  ASSERT_TRUE(heartbeatsReach(6));
  // The time is copied from the report itself because it is not under test; the comparison still
  // fails on any further key.
  EXPECT_EQ(heartbeats()[5], (json{{"tier", "idle"}, {"liveTrackerIds", json::array()}, {"at", heartbeats()[5]["at"]}}));
  // Four full periods, so a timer left running would show.
  clock.advance(180s);
  EXPECT_TRUE(heartbeatsReach(6));
}

TEST_F(KittenWatchTest, WithoutAccessOrSignedOutNoHeartbeatIsSent) {
  setUpTracker(false, json::array());
  loadTracker();
  ASSERT_FALSE(state().hasAccess);
  platform::ScopedFakeClock clock;
  tracker().setWatchTier("home");
  // Two periods, enough for both a first report and a repeat to appear if access were not checked.
  clock.advance(90s);
  ASSERT_TRUE(pumpUntilDelivered());
  EXPECT_TRUE(heartbeats().empty());

  // With access again the heartbeat runs; signing out stops it.
  setUpTracker(true, {petJson("p1", "t1", "Mici")});
  loadTracker();
  tracker().setWatchTier("home");
  ASSERT_TRUE(heartbeatsReach(1));
  // Clearing the signed-in user must reset the tier as well as the pets, otherwise the timer would
  // go on reporting for nobody.
  setInput(*container_, signedInUserInputProvider, std::optional<AppUser>());
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(state().pets.empty());
  EXPECT_EQ(tracker().watchTier(), "idle");
  clock.advance(90s);
  EXPECT_TRUE(heartbeatsReach(1));
}

TEST_F(KittenWatchTest, PushesReplaceThePetsAndMoveTheTierBetweenLiveAndMap) {
  loadTracker();
  ASSERT_EQ(state().pets.size(), 3u);
  platform::ScopedFakeClock clock;
  // The tier must be something other than idle here, since pushes move it only between "map" and
  // "live".
  tracker().setWatchTier("map");
  ASSERT_TRUE(heartbeatsReach(1));

  // Two of three pets, one of them live: the third leaves, the tier turns live with its tracker.
  setUpTracker(true, {petJson("p1", "t1", "Mici", true), petJson("p2", "t2", "Bajusz")});
  ASSERT_TRUE(pumpUntil([&] { return state().pets.size() == 2; }));
  ASSERT_TRUE(pumpUntil([&] { return tracker().watchTier() == "live"; }));
  EXPECT_EQ(tracker().liveTrackerIds(), std::vector<std::string>{"t1"});
  // Setting the pets emptied the reports, so the earlier "map" heartbeat is gone and the single
  // one counted is for "live".
  ASSERT_TRUE(pumpUntil([&] { return heartbeats().size() == 1; }));
  EXPECT_EQ(heartbeats()[0]["tier"], "live");

  // A push that changes only the vitals changes nothing and sends nothing.
  auto vitals = petJson("p1", "t1", "Mici", true);
  // This push equals the last one except for the heart rate, so any change in state or tier could
  // come only from that field.
  vitals["heartRateBpm"] = 80;
  setUpTracker(true, {vitals, petJson("p2", "t2", "Bajusz")});
  ASSERT_TRUE(pumpUntilDelivered());
  EXPECT_TRUE(heartbeats().empty());
  // The pushed 80 is not taken over: a push that differs only in vitals leaves the known pets as
  // they were.
  EXPECT_FALSE(state().pets[0].heartRateBpm);

  // The last live pet stops: back to "map".
  setUpTracker(true, {petJson("p1", "t1", "Mici"), petJson("p2", "t2", "Bajusz")});
  ASSERT_TRUE(pumpUntil([&] { return tracker().watchTier() == "map"; }));
  ASSERT_TRUE(heartbeatsReach(1));
  EXPECT_EQ(heartbeats()[0]["tier"], "map");

  // Idle only takes the pets in.
  tracker().setWatchTier("idle");
  // The second report is the single "idle" one, following the "map" report.
  ASSERT_TRUE(heartbeatsReach(2));
  setUpTracker(true, {petJson("p1", "t1", "Mici", true)});
  ASSERT_TRUE(pumpUntil([&] { return state().pets.size() == 1 && state().pets[0].liveActive; }));
  // The tier is checked after the push has been fully handled, so a late move to "live" would not
  // slip past.
  ASSERT_TRUE(pumpUntilDelivered());
  EXPECT_EQ(tracker().watchTier(), "idle");
  EXPECT_TRUE(heartbeats().empty());
}

TEST_F(KittenWatchTest, TodaysWalksComeFromTheServerKeepTheirValueOnFailureAndGoAtSignOut) {
  loadTracker();
  platform::ScopedFakeClock clock;
  auto& walk = platform::state::notifierOf(*container_, kittenDailyWalkProvider);
  // A failing first fetch leaves nothing known and no spinner.
  server_->call("POST", "/api/dev/tractive", {{"email", "demo1@example.com"}, {"walk", {{"fail", true}}}});
  // The failure is set before this call because going online may start a fetch by itself, and that
  // one has to fail too.
  goOnline();
  platform::blockOn(walk.refresh(), 30s);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(container_->read(kittenDailyWalkProvider).loading);
  // Staying false keeps "never answered" apart from an answer without walks.
  EXPECT_FALSE(container_->read(kittenDailyWalkProvider).hasFetched);

  server_->call("POST", "/api/dev/tractive",
                {{"email", "demo1@example.com"},
                 {"walk", {{"pets", {{{"petId", "p1"}, {"distanceMeters", 1234}}, {{"petId", "p2"}, {"distanceMeters", 80}}}},
                           {"day", "2026-03-07"}, {"fail", false}}}});
  platform::blockOn(refreshKittenDailyWalk(*container_), 30s);
  ASSERT_TRUE(pumpUntilIdle());
  const auto& s = container_->read(kittenDailyWalkProvider);
  EXPECT_EQ(s.metersByPetId, (std::map<std::string, double>{{"p1", 1234}, {"p2", 80}}));
  EXPECT_TRUE(s.hasFetched);
  EXPECT_EQ(s.dayKey, "2026-03-07");
  EXPECT_TRUE(walk.pollScheduled());
  const auto calls = reports()["walkCalls"];
  ASSERT_FALSE(calls.empty());
  // The offset is computed from the fake clock's wall time, and compared as text because that is
  // how the server reports it.
  EXPECT_EQ(calls.back()["offsetMinutes"], std::to_string(kittenLocalOffsetMinutes(clock.wallNow())));

  // The next poll comes after the interval of the hour, and then again.
  const auto before = calls.size();
  // Stops one second short of the interval, so the poll is shown to come neither early nor, after
  // the next second, late.
  clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(kittenDailyWalkRefreshInterval()) - 1s);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(reports()["walkCalls"].size(), before);
  clock.advance(1s);
  ASSERT_TRUE(pumpUntil([&] { return reports()["walkCalls"].size() == before + 1; }));
  ASSERT_TRUE(pumpUntilIdle());
  // Each answered poll has to schedule the next one, or the walks would stop updating after the
  // first.
  EXPECT_TRUE(walk.pollScheduled());

  // A failing poll keeps the last walks.
  server_->call("POST", "/api/dev/tractive", {{"email", "demo1@example.com"}, {"walk", {{"fail", true}}}});
  platform::blockOn(walk.refresh(), 30s);
  // Both walks survive the failure, and loading must still end, or the spinner would stay on.
  EXPECT_EQ(container_->read(kittenDailyWalkProvider).metersByPetId.size(), 2u);
  EXPECT_FALSE(container_->read(kittenDailyWalkProvider).loading);

  platform::state::notifierOf(*container_, sessionProvider).setSession(SessionState::signedOut());
  ASSERT_TRUE(pumpUntilIdle());
  // Comparing with a default state covers the walks, the day and the flags at once, so nothing of
  // the account remains after sign-out.
  EXPECT_EQ(container_->read(kittenDailyWalkProvider), KittenDailyWalkState{});
  EXPECT_FALSE(walk.pollScheduled());
}

// The pets refresh at most every 300 s unless forced, only with tracker access and online.
TEST_F(KittenWatchTest, APetsRefreshComesWhenStaleOrForcedAndOnlyWithAccessOnline) {
  // This load fetches the pets too, but does not count as a vitals refresh: the first step below
  // still fetches.
  loadTracker();
  platform::ScopedFakeClock clock;
  auto& vitals = platform::state::notifierOf(*container_, kittenVitalsHistoryProvider);
  struct Step {
    std::chrono::seconds after;
    bool force;
    std::size_t fetches;
  } steps[] = {{0s, false, 1}, {0s, false, 0}, {299s, false, 0}, {1s, false, 1}, {10s, true, 1}};
  // The times add up from the first fetch: at 0 s a repeat is skipped, at 299 s the pets are still
  // fresh, and at 299 + 1 = 300 s they are stale and fetched. Ten seconds later only force brings
  // another fetch.
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << "after " << step.after.count() << " s, force " << step.force);
    clock.advance(step.after);
    const auto before = petsFetches();
    platform::blockOn(vitals.refreshPetsIfStale(step.force), 30s);
    EXPECT_EQ(petsFetches() - before, step.fetches);
  }
  // The last step fetched and the clock has not moved since, so the stored time equals now
  // exactly.
  EXPECT_EQ(container_->read(kittenVitalsHistoryProvider).lastPetsRefreshAt, clock.wallNow());

  setInput(*container_, isOfflineInputProvider, true);
  auto before = petsFetches();
  // Force overrides the age check alone; being offline still prevents the fetch.
  platform::blockOn(vitals.refreshPetsIfStale(true), 30s);
  EXPECT_EQ(petsFetches(), before) << "offline";
  // Back online, so that missing access is the one thing left to hold back the next refresh.
  setInput(*container_, isOfflineInputProvider, false);

  setUpTracker(false, json::array());
  loadTracker();
  // Read after the load, whose own requests must not enter the difference.
  before = petsFetches();
  platform::blockOn(vitals.refreshPetsIfStale(true), 30s);
  EXPECT_EQ(petsFetches(), before) << "without tracker access";
}

}  // namespace
}  // namespace vantrel
