// The assistant's location peeks against the devserver: the settings load and position sync at
// sign-in, the realtime peek turned into a 12 s "checking" flag (on the fake clock), the sync's
// retry rule, the switch and its refusal, the history and the reset at sign-out.
#include "application/core/assistant_location/orlaine_location_prefs.h"
#include "application/models/common/json_time.h"

#include "platform/async/clock.h"
#include "support/shared_state_fixture.h"
#include "tests/application/core/pets/fake_device_location.h"

using nlohmann::json;
using namespace vantrel;
using testsupport::pumpUntil;

namespace {

// Runs the real notifier against the server while timers follow a fake clock and the position
// comes from a fake device. Two kinds of waiting must be kept apart: pumping lets network answers
// and socket events arrive, and advancing the clock fires timers. Tests call start() first, which
// leaves exactly one sync on the server, and later counts build on that. What the app believes is
// read from the provider, and what was really sent is asked of the server.
class OrlaineLocationPeekTest : public testsupport::SharedStateTest {
 protected:
  void SetUp() override {
    SharedStateTest::SetUp();
    clock_.setWallNow(std::chrono::system_clock::now());
    // Clears syncs left by an earlier test; start() waits for exactly one and would never see it
    // otherwise.
    server_->call("POST", "/api/dev/orlaine/reset", json::object());
    // Must be in place before sign-in, because the first sync asks for the position right away.
    platform::state::notifierOf(*container_, deviceLocationSourceProvider).set(location_);
  }
  // Signed in with the socket, the notifier started and its first settings load and sync done.
  void start() {
    signIn("demo1@example.com");
    container_->read(orlaineLocationPeekProvider);
    ASSERT_TRUE(pumpUntil([&] { return state().loaded && syncs().size() == 1; }));
    // The server counts the sync before its answer reaches the app, so the app's own state needs a
    // second wait.
    ASSERT_TRUE(pumpUntil([&] { return state().lastSyncedAt.has_value(); }));
  }
  const OrlaineLocationPeekState& state() { return container_->read(orlaineLocationPeekProvider); }
  OrlaineLocationPeekNotifier& peeks() { return platform::state::notifierOf(*container_, orlaineLocationPeekProvider); }
  json syncs() { return server_->call("GET", "/api/dev/orlaine")["syncs"]; }
  json peek(json body = json::object()) {
    body["email"] = "demo1@example.com";
    return server_->call("POST", "/api/dev/orlaine/peek", body);
  }
  // Fires the timers that are due, then lets the work they started finish. ASSERT_TRUE returns
  // from the enclosing function, which is why this helper and start() return void.
  void advance(std::chrono::milliseconds d) {
    clock_.advance(d);
    ASSERT_TRUE(testsupport::pumpUntilIdle());
  }

  platform::ScopedFakeClock clock_;
  // Shared with the provider, so a test can refuse the permission or count the requests on the
  // same object the notifier uses.
  std::shared_ptr<testsupport::FakeDeviceLocation> location_ = [] {
    auto l = std::make_shared<testsupport::FakeDeviceLocation>();
    l->next = PositionFix{47.4979, 19.0402};
    return l;
  }();
};

TEST_F(OrlaineLocationPeekTest, SignInLoadsTheSettingsAndPushesThePosition) {
  start();
  EXPECT_TRUE(state().enabled);
  // The fake device supplies only coordinates; the name of the place comes back from the server.
  EXPECT_EQ(state().placeLabel, std::optional<std::string>("Budapest"));
  EXPECT_EQ(syncs()[0]["lat"], 47.4979);
  EXPECT_EQ(syncs()[0]["lng"], 19.0402);
  // The server now reports the synced place in its settings too.
  const auto settings = server_->call("GET", kOrlaineLocationSettingsPath, nullptr, token_);
  EXPECT_EQ(settings["placeLabel"], "Budapest");
  EXPECT_TRUE(settings["lastSyncedAt"].is_string());

  // Every 30 minutes while on.
  advance(std::chrono::seconds(1800));
  EXPECT_TRUE(pumpUntil([&] { return syncs().size() == 2; }));
  // The server has the second sync before the program has its answer: the state below is the
  // one after it.
  const auto second = server_->call("GET", kOrlaineLocationSettingsPath, nullptr, token_)["lastSyncedAt"];
  ASSERT_TRUE(second.is_string());
  // Compared with the server's time for the second sync, because the first one already left a
  // value here.
  EXPECT_TRUE(pumpUntil([&] { return state().lastSyncedAt == parseIsoTimeInRange(second.get<std::string>()); }));
  // A refused permission sends nothing and changes nothing.
  location_->denied = true;
  // A copy, since state() returns a reference into the container and comparing that with itself
  // would prove nothing.
  const auto before = state();
  platform::blockOn(peeks().syncLocationNow());
  EXPECT_EQ(syncs().size(), 2u);
  EXPECT_EQ(state(), before);
}

TEST_F(OrlaineLocationPeekTest, PeekEventsKeepTheBadgeStateFor12SecondsAfterTheLatest) {
  start();
  ASSERT_EQ(peek({{"placeLabel", "Debrecen"}})["emitted"], true);
  ASSERT_TRUE(pumpUntil([&] { return state().checking; }));
  EXPECT_EQ(state().lastPeekPlace, std::optional<std::string>("Debrecen"));
  EXPECT_TRUE(state().badgeVisible());
  advance(std::chrono::seconds(5));
  peek(json{{"bare", true}});
  // The second peek must be handled before the clock moves on, or its 12 seconds would start too
  // late.
  ASSERT_TRUE(pumpUntilDelivered());
  EXPECT_EQ(state().lastPeekPlace, std::optional<std::string>("Debrecen")) << "a peek without a place keeps the last";
  advance(std::chrono::seconds(11));
  EXPECT_TRUE(state().checking) << "16 s after the first, 11 s after the second";
  // The second peek came at 5 s, so the flag ends at 17 s; this step reaches 17.1 s. Had the first
  // peek's timer still counted, the flag would have dropped at 12 s.
  advance(std::chrono::milliseconds(1100));
  EXPECT_FALSE(state().checking);
  EXPECT_FALSE(state().badgeVisible());

  // Switched off: the server sends no peek, and one arriving anyway changes nothing.
  platform::blockOn(peeks().setEnabled(false));
  EXPECT_FALSE(state().enabled);
  EXPECT_EQ(peek()["emitted"], false);
  // Sent straight over the socket, past the server's own check of the switch, to show that the app
  // ignores it as well.
  push(std::string(kOrlaineLocationPeek), {{"placeLabel", "Vienna"}});
  ASSERT_TRUE(pumpUntilDelivered());
  EXPECT_FALSE(state().checking);
  EXPECT_EQ(state().lastPeekPlace, std::optional<std::string>("Debrecen"));
}

TEST_F(OrlaineLocationPeekTest, OnlyA500Or503SyncIsTriedOnceMore) {
  start();
  struct Case {
    json statuses;
    std::size_t sent;
    bool synced;
  };
  // The listed statuses are used up one per request. {503} fails the first try and lets the retry
  // through: two sent, synced. {503, 503} fails both, and no third try follows. 502 and 400 end
  // after one.
  for (const Case& c : {Case{{503}, 2, true}, Case{{500}, 2, true}, Case{{502}, 1, false}, Case{{503, 503}, 2, false},
                        Case{{400}, 1, false}}) {
    SCOPED_TRACE(c.statuses.dump());
    // Also clears the server's last sync time, so a success in one case cannot pass for one in the
    // next.
    server_->call("POST", "/api/dev/orlaine/reset", json::object());
    server_->call("POST", "/api/dev/orlaine/location-failures", {{"sync", c.statuses}});
    auto run = peeks().syncLocationNow();
    // The retry waits 2 s on the fake clock.
    ASSERT_TRUE(pumpUntil([&] {
      // Small steps, because the retry's wait begins only once the refusal has arrived; blocking
      // on the run without moving the clock would never end.
      clock_.advance(std::chrono::milliseconds(100));
      return run.isDone();
    }));
    EXPECT_EQ(syncs().size(), c.sent);
    // Asked of the server, since the app still holds the sync time from start().
    const auto settings = server_->call("GET", kOrlaineLocationSettingsPath, nullptr, token_);
    EXPECT_EQ(settings["lastSyncedAt"].is_string(), c.synced);
  }
}

TEST_F(OrlaineLocationPeekTest, ARefusedSwitchReturnsToTheServersValueAndTheHistoryLists) {
  start();
  // Refuses just the next change of the switch, so the same call succeeds the second time.
  server_->call("POST", "/api/dev/orlaine/location-failures", {{"switch", 1}});
  platform::blockOn(peeks().setEnabled(false));
  EXPECT_TRUE(state().enabled) << "the reload put the server's value back";
  platform::blockOn(peeks().setEnabled(false));
  EXPECT_FALSE(state().enabled);
  server_->call("POST", "/api/dev/orlaine/location-failures", {{"switch", 1}});
  platform::blockOn(peeks().setEnabled(true));
  EXPECT_FALSE(state().enabled) << "switching on while the server refuses";
  const auto sent = syncs().size();
  platform::blockOn(peeks().syncLocationNow());
  EXPECT_EQ(syncs().size(), sent) << "nothing is pushed while off";

  platform::blockOn(peeks().setEnabled(true));
  EXPECT_TRUE(state().enabled);
  EXPECT_EQ(syncs().size(), sent + 1) << "switching on pushes at once";
  EXPECT_TRUE(platform::blockOn(peeks().fetchPeekHistory()).empty());
  // Dated explicitly in the past, so the order below can be told from the times; the next peek
  // names no place and takes the one synced when the switch went on.
  peek({{"purpose", "avatar"}, {"placeLabel", "Budapest"}, {"peekedAt", "2026-05-01T09:00:00Z"}});
  peek({{"purpose", "nearby"}});
  const auto history = platform::blockOn(peeks().fetchPeekHistory());
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].purpose, "nearby") << "the server's order, newest first";
  EXPECT_EQ(history[0].placeLabel, "Budapest") << "the last synced place";
  EXPECT_EQ(history[1].purpose, "avatar");
  EXPECT_EQ(history[1].peekedAt, *parseIsoTime("2026-05-01T09:00:00Z"));
}

TEST_F(OrlaineLocationPeekTest, SignOutResetsTheStateAndStopsTheSync) {
  start();
  peek();
  ASSERT_TRUE(pumpUntil([&] { return state().checking; }));
  setInput(*container_, signedInUserInputProvider, std::optional<AppUser>());
  EXPECT_EQ(state(), OrlaineLocationPeekState{});
  // One second past the 30-minute mark, so a timer that survived the sign-out would have fired.
  advance(std::chrono::seconds(1801));
  EXPECT_EQ(syncs().size(), 1u);
  // The device was not asked for its position again either, which the count of syncs alone would
  // not show.
  EXPECT_EQ(location_->asked, 1);
}

}  // namespace
