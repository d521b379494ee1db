// The morning routine at the home's start against the development server, on the fake clock:
// the morning window, one attempt per local date (also after a failed request), the switch, the
// session, the bot among the users, and the switch reconciled with the server's.
#include "application/core/assistant/orlaine_routine_service.h"

#include "application/core/assistant/morning_routine.h"
#include "application/core/data/users_notifier.h"
#include "application/core/shell/preloaded_value.h"
#include "platform/async/clock.h"
#include "support/scoped_test_prefs.h"
#include "support/shared_state_fixture.h"
#include "tests/application/core/weather/local_zone.h"

using nlohmann::json;
using namespace vantrel;
using testsupport::pumpUntil;

namespace {

class MorningRoutineTriggerTest : public testsupport::SharedStateTest {
 protected:
  void SetUp() override {
    SharedStateTest::SetUp();
    resetPreloadsForTesting();  // the switch's process-wide copy from an earlier suite
    prefs_ = std::make_unique<testsupport::ScopedTestPrefs>(dir_->path());
    server_->call("POST", "/api/dev/orlaine/reset", json::object());
    at(2026, 3, 5, 7, 30);
  }
  void TearDown() override {
    SharedStateTest::TearDown();
    prefs_.reset();
  }
  void at(int y, int mo, int d, int h, int mi) {
    clock_.setWallNow(toSystemTime(testsupport::localTime(y, mo, d, h, mi)));
  }
  void addBot() {
    botAdded_ = true;
    try {
      server_->call("POST", "/api/dev/users", {{"email", "orlaine@example.com"}, {"displayName", "Orlaine"}, {"isBot", true}});
    } catch (const std::exception&) {
      // already there
    }
  }
  // As at the home's start: the users list came from the server by then.
  void trigger() {
    const bool bot = botAdded_;
    EXPECT_TRUE(pumpUntil([&] {
      const auto& users = container_->read(usersProvider);
      if (!users.hasData()) return false;
      bool found = false;
      for (const auto& u : users.value()) found = found || u.isBot;
      return found == bot && users.value().size() > 1;
    }));
    platform::blockOn(maybeTriggerMorningRoutine(*container_));
  }
  json routines() { return server_->call("GET", "/api/dev/orlaine")["routines"]; }
  OrlaineMorningRoutineNotifier& routine() { return platform::state::notifierOf(*container_, orlaineMorningRoutineProvider); }

  bool botAdded_ = false;
  testsupport::ScopedLocalZone zone_;
  platform::ScopedFakeClock clock_;
  std::unique_ptr<testsupport::ScopedTestPrefs> prefs_;
};

// Runs first in its suite: the server holds no bot yet.
TEST_F(MorningRoutineTriggerTest, WithoutABotNothingIsSentAndTheDateStaysOpen) {
  signIn("demo1@example.com", false);
  trigger();
  EXPECT_EQ(routines().size(), 0u);
  EXPECT_FALSE(lastMorningRoutineDate());
}

TEST_F(MorningRoutineTriggerTest, OnlyInTheMorningWindowAndOncePerLocalDate) {
  addBot();
  signIn("demo1@example.com", false);
  struct Case {
    int day, hour, minute;
    bool sends;
  } cases[] = {{5, 3, 59, false}, {5, 10, 0, false}, {5, 4, 0, true}, {5, 9, 59, false},
               {6, 9, 59, true},  {6, 6, 0, false},  {7, 23, 0, false}};
  std::size_t sent = 0;
  for (const auto& c : cases) {
    at(2026, 3, c.day, c.hour, c.minute);
    trigger();
    if (c.sends) ++sent;
    ASSERT_EQ(routines().size(), sent) << "day " << c.day << " " << c.hour << ":" << c.minute;
  }
  EXPECT_EQ(routines()[0]["localDate"], "2026-03-05") << "zero-padded month and day";
  EXPECT_EQ(routines()[0]["localHour"], 4);
  EXPECT_EQ(routines()[1]["localHour"], 9);
  EXPECT_EQ(lastMorningRoutineDate(), std::optional<std::string>("2026-03-06"));
}

TEST_F(MorningRoutineTriggerTest, AFailedRequestStillUsesUpTheDayButOfflineDoesNot) {
  addBot();
  signIn("demo1@example.com", false);
  setInput(*container_, isOfflineInputProvider, true);
  trigger();
  EXPECT_EQ(routines().size(), 0u);
  EXPECT_FALSE(lastMorningRoutineDate()) << "offline: a later opening this morning tries again";
  setInput(*container_, isOfflineInputProvider, false);

  server_->call("POST", "/api/dev/orlaine-routine-failures", {{"count", 1}});
  trigger();
  ASSERT_EQ(routines().size(), 1u) << "asked, and refused";
  EXPECT_EQ(lastMorningRoutineDate(), std::optional<std::string>("2026-03-05"));
  trigger();
  EXPECT_EQ(routines().size(), 1u) << "no second attempt the same date";
}

TEST_F(MorningRoutineTriggerTest, TheSwitchOffHereOrOnTheServerSendsNothing) {
  addBot();
  signIn("demo1@example.com", false);
  platform::blockOn(routine().setEnabled(false));
  trigger();
  EXPECT_EQ(routines().size(), 0u);
  // The server's value wins once it holds one: switched on elsewhere, this device follows.
  server_->call("PATCH", kMorningRoutinePath, {{"enabled", true}}, token_);
  trigger();
  EXPECT_TRUE(container_->read(orlaineMorningRoutineProvider));
  EXPECT_EQ(prefs_->prefs().getBool(kMorningRoutinePrefKey), std::optional<bool>(true));
  EXPECT_EQ(routines().size(), 1u);

  at(2026, 3, 6, 7, 0);
  server_->call("PATCH", kMorningRoutinePath, {{"enabled", false}}, token_);
  trigger();
  EXPECT_FALSE(container_->read(orlaineMorningRoutineProvider));
  EXPECT_EQ(routines().size(), 1u);
}

TEST_F(MorningRoutineTriggerTest, ReconcilePushesAValueSetHereOnlyToAServerThatHasNone) {
  signIn("demo1@example.com", false);
  const auto server = [&] { return server_->call("GET", kMorningRoutinePath, nullptr, token_); };
  // No local key, nothing on the server: both stay as they are.
  platform::blockOn(routine().reconcileWithServer());
  EXPECT_EQ(server()["configured"], false);
  EXPECT_FALSE(prefs_->prefs().getBool(kMorningRoutinePrefKey));
  // Set while offline: the next online reconcile sends it to the unconfigured server.
  setInput(*container_, isOfflineInputProvider, true);
  platform::blockOn(routine().setEnabled(false));
  EXPECT_EQ(server()["configured"], false);
  setInput(*container_, isOfflineInputProvider, false);
  ASSERT_TRUE(pumpUntil([&] { return server()["configured"] == true; })) << "coming online reconciles";
  EXPECT_EQ(server()["enabled"], false);
}

}  // namespace

namespace {

// The routine started from a screen that is gone with its container: the answer that arrives
// afterwards must not make it read the container (ASan catches a read of the freed one).
TEST_F(MorningRoutineTriggerTest, AContainerDisposedMidRunIsNeverReadAgain) {
  addBot();
  signIn("demo1@example.com", false);
  trigger();  // the users are in; today's routine is sent
  at(2026, 3, 6, 7, 0);
  server_->call("POST", "/api/dev/reset-log");
  auto run = maybeTriggerMorningRoutine(*container_);
  ASSERT_FALSE(run.isDone()) << "it waits for the server";
  container_->dispose();
  container_.reset();
  EXPECT_TRUE(pumpUntil([&] { return run.isDone(); }));
  EXPECT_EQ(routines().size(), 1u) << "nothing sent for the new day";
}

}  // namespace
