// The tracker's lighter loads and the live switch against the development server: zone loads
// (forced ones ask the tracker service again), the merge that drops vanished tracker zones,
// the live toggle with its busy set and its revert, and the last watch tier after a held report.
#include <gtest/gtest.h>

#include "application/core/pets/kitten_tracking.h"
#include "platform/async/clock.h"
#include "support/shared_state_fixture.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::pumpUntil;
using testsupport::pumpUntilIdle;

// The tracker id is built from the name, so "Mici" is followed as "T-Mici" when a test sets a
// watch tier.
json actionsPet(const std::string& id, const std::string& name, bool live = false) {
  return {{"id", id}, {"trackerId", "T-" + name}, {"name", name}, {"liveActive", live}, {"lat", 47.5}, {"lng", 19.0}};
}
// The prefix of the id matters to the merge: zones starting with "tractive:" are the tracker's,
// and the others are the server's.
json actionsZone(const std::string& id) {
  return {{"id", id}, {"name", id}, {"type", "safe"}, {"enabled", true},
          {"polygon", json::array({{{"lat", 47.5}, {"lng", 19.0}}, {{"lat", 47.6}, {"lng", 19.0}}, {{"lat", 47.6}, {"lng", 19.1}}})}};
}

class KittenPetActionsTest : public testsupport::SharedStateTest {
 protected:
  // The pets and zones go to the server before the sign-in and the first refresh, so that load
  // already sees them. Waiting for idle at the end keeps leftover work of the start out of the
  // calls a test counts. If that wait fails, the test body does not run.
  void SetUp() override {
    SharedStateTest::SetUp();
    // The failure and both delays are put back here because tests below change them on the server.
    // The slash in "cat/2" is deliberate, for the live toggle's path.
    setUp({{"pets", {actionsPet("p1", "Mici"), actionsPet("cat/2", "Bajusz")}},
           {"zones", {actionsZone("tractive:a"), actionsZone("house:main")}},
           {"live", {{"fail", nullptr}, {"delayMs", 0}}},
           {"watchDelayMs", 0}});
    signIn();
    platform::blockOn(tracker().refresh(), 30s);
    ASSERT_TRUE(pumpUntilIdle());
  }
  // Keys in extra replace the defaults of the same name. Each call also clears the recorded
  // reports, so a count taken afterwards covers only what was sent since the last setUp.
  void setUp(json extra) {
    json body = {{"email", "demo1@example.com"}, {"enabled", true}, {"access", true}, {"resetReports", true}};
    body.update(extra);
    server_->call("POST", "/api/dev/tractive", body);
  }
  KittenTrackingNotifier& tracker() { return platform::state::notifierOf(*container_, kittenTrackingProvider); }
  const KittenTrackingState& state() { return container_->read(kittenTrackingProvider); }
  json reports() { return server_->call("GET", "/api/dev/tractive/watch?email=demo1%40example.com"); }
  std::vector<std::string> zoneIds() {
    std::vector<std::string> ids;
    for (const auto& z : state().geofences) ids.push_back(z.id);
    return ids;
  }
};

TEST_F(KittenPetActionsTest, ZoneLoadsMergeAndAForcedLoadAsksTheTrackerAgain) {
  setUp({{"zones", {actionsZone("tractive:b"), actionsZone("label:x")}}, {"resetReports", true}});
  EXPECT_EQ(platform::blockOn(tracker().loadGeofences(), 30s), std::optional<std::size_t>(2));
  // The tracker zone the load no longer names is gone, and so is the server zone.
  EXPECT_EQ(zoneIds(), (std::vector<std::string>{"tractive:b", "label:x"}));
  // Both loads bring the same zones. They differ in the query, where only the forced one carries
  // refresh=1.
  EXPECT_EQ(platform::blockOn(tracker().loadGeofences(true), 30s), std::optional<std::size_t>(2));
  const auto calls = reports()["zoneCalls"];
  ASSERT_EQ(calls.size(), 2u) << calls.dump();
  EXPECT_EQ(calls[0]["refresh"], nullptr);
  EXPECT_EQ(calls[1]["refresh"], "1");

  // Server zones alone keep the known tracker zones; an empty answer keeps everything.
  setUp({{"zones", {actionsZone("house:main")}}});
  // This answer names no tracker zone, so the known "tractive:b" stays and comes first. "label:x"
  // is not a tracker zone and goes.
  platform::blockOn(tracker().loadGeofences(), 30s);
  EXPECT_EQ(zoneIds(), (std::vector<std::string>{"tractive:b", "house:main"}));
  setUp({{"zones", json::array()}});
  // The result counts the zones held after the merge, so an empty answer reports the 2 that were
  // kept, not 0.
  EXPECT_EQ(platform::blockOn(tracker().loadGeofences(), 30s), std::optional<std::size_t>(2));
  EXPECT_EQ(zoneIds(), (std::vector<std::string>{"tractive:b", "house:main"}));
}

TEST_F(KittenPetActionsTest, LiveToggleReachesTheServerAsOneSegmentAndRevertsOnFailure) {
  // The slash must be encoded in the path, otherwise the id would split into two segments. The
  // call recorded below shows that the server got the whole id.
  EXPECT_TRUE(platform::blockOn(tracker().setPetLive("cat/2", true), 30s));
  ASSERT_TRUE(pumpUntilIdle());
  const auto calls = reports()["liveCalls"];
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (json{{"petId", "cat/2"}, {"enabled", true}}));
  EXPECT_TRUE(state().pets[1].liveActive);
  EXPECT_EQ(state().pets[1].liveRequestedByName, std::optional<std::string>("Demo One"));
  EXPECT_TRUE(state().liveToggleBusyPetIds.empty());

  // A refusal puts the pet back exactly; while the request runs the pet is busy.
  setUp({{"live", {{"fail", 500}, {"delayMs", 300}}}});
  // This has to be a copy: state() returns a reference, which could not keep the old values for
  // the comparison at the end.
  const TractivePet before = state().pets[0];
  // The call is started but not awaited. The 300 ms delay on the server keeps it open long enough
  // to see the early change of the state and the busy mark.
  auto running = tracker().setPetLive("p1", true);
  EXPECT_TRUE(state().pets[0].liveActive);
  EXPECT_EQ(state().liveToggleBusyPetIds, std::vector<std::string>{"p1"});
  EXPECT_FALSE(platform::blockOn(tracker().setPetLive("p1", false), 5s));  // busy: nothing sent
  EXPECT_FALSE(platform::blockOn(std::move(running), 30s));
  EXPECT_EQ(state().pets[0], before);
  EXPECT_TRUE(state().liveToggleBusyPetIds.empty());
  // The last setUp cleared the earlier toggle, so the one call left is the refused one. The
  // attempt made while the pet was busy never reached the server.
  EXPECT_EQ(reports()["liveCalls"].size(), 1u);
  EXPECT_FALSE(platform::blockOn(tracker().setPetLive("nobody", true), 5s));
}

TEST_F(KittenPetActionsTest, OverlappingPetsRefreshesShareOneRequest) {
  // Counts the requests for the pet list in the server's log. The start of the test loads pets
  // too, so the test compares with the count before, not with zero.
  auto count = [&] {
    std::size_t n = 0;
    const json log = server_->call("GET", "/api/dev/requests");
    for (const auto& r : log["requests"]) n += r["method"] == "GET" && r["path"] == "/api/tractive/pets";
    return n;
  };
  const std::size_t before = count();
  // All three are started before the first is awaited, since only then do they overlap. Awaiting
  // each in turn would allow three requests.
  auto a = tracker().refreshPets();
  auto b = tracker().refreshPets();
  auto c = tracker().refreshPets();
  platform::blockOn(std::move(a), 30s);
  platform::blockOn(std::move(b), 30s);
  platform::blockOn(std::move(c), 30s);
  EXPECT_EQ(count(), before + 1);
}

TEST_F(KittenPetActionsTest, IdleSetDuringAHeldReportIsSentAfterIt) {
  setUp({{"watchDelayMs", 600}});
  tracker().setWatchTier("live", {"T-Mici"});
  // The tier may change only once the server has the "live" report. Changed earlier, "idle" could
  // take its place before it was sent, and the order checked below would prove nothing.
  ASSERT_TRUE(pumpUntil([&] { return reports()["heartbeats"].size() == 1; }));
  tracker().setWatchTier("idle");  // while "live" waits for its answer
  ASSERT_TRUE(pumpUntil([&] { return reports()["heartbeats"].size() == 2; }));
  // Waiting for idle gives a surplus report time to arrive, so the count of exactly two means
  // something.
  ASSERT_TRUE(pumpUntilIdle());
  const auto beats = reports()["heartbeats"];
  ASSERT_EQ(beats.size(), 2u) << beats.dump();
  EXPECT_EQ(beats[0]["tier"], "live");
  EXPECT_EQ(beats[1]["tier"], "idle");
}

}  // namespace
}  // namespace vantrel
