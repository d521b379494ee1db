// The morning-routine switch against the development server: stored on this device at once,
// told to the server while signed in and online, and kept locally when the server cannot be told.
#include "application/core/assistant/morning_routine.h"

#include "support/main_loop_pumps.h"
#include "support/on_scope_exit.h"
#include "support/scoped_test_prefs.h"
#include "support/shared_state_fixture.h"

using nlohmann::json;

namespace {

class MorningRoutineTest : public testsupport::SharedStateTest {
 protected:
  void SetUp() override {
    SharedStateTest::SetUp();
    prefs_ = std::make_unique<testsupport::ScopedTestPrefs>(dir_->path());
  }
  void TearDown() override {
    SharedStateTest::TearDown();
    prefs_.reset();
  }
  vantrel::OrlaineMorningRoutineNotifier& routine() {
    return platform::state::notifierOf(*container_, vantrel::orlaineMorningRoutineProvider);
  }
  bool serverSays() {
    return server_->call("GET", vantrel::kMorningRoutinePath, nullptr, token_)["enabled"].get<bool>();
  }
  std::unique_ptr<testsupport::ScopedTestPrefs> prefs_;
};

TEST_F(MorningRoutineTest, TheSwitchIsStoredHereAndToldToTheServerOnlyWhileOnline) {
  signIn("demo1@example.com", false);
  platform::blockOn(routine().setEnabled(false));
  EXPECT_FALSE(container_->read(vantrel::orlaineMorningRoutineProvider));
  EXPECT_EQ(prefs_->prefs().getBool(vantrel::kMorningRoutinePrefKey), std::optional<bool>(false));
  EXPECT_FALSE(serverSays());

  // A server that refuses the change leaves the local value standing and fails nothing.
  server_->call("POST", "/api/dev/orlaine-routine-failures", {{"count", 5}});
  EXPECT_NO_THROW(platform::blockOn(routine().setEnabled(true)));
  server_->call("POST", "/api/dev/orlaine-routine-failures", {{"count", 0}});
  EXPECT_TRUE(container_->read(vantrel::orlaineMorningRoutineProvider));
  EXPECT_EQ(prefs_->prefs().getBool(vantrel::kMorningRoutinePrefKey), std::optional<bool>(true));
  EXPECT_FALSE(serverSays()) << "the refused change did not reach the server";

  // Offline: the device keeps the choice, the server is not asked.
  platform::blockOn(routine().setEnabled(true));
  ASSERT_TRUE(serverSays());
  vantrel::setInput(*container_, vantrel::isOfflineInputProvider, true);
  platform::blockOn(routine().setEnabled(false));
  EXPECT_FALSE(container_->read(vantrel::orlaineMorningRoutineProvider));
  EXPECT_EQ(prefs_->prefs().getBool(vantrel::kMorningRoutinePrefKey), std::optional<bool>(false));
  EXPECT_TRUE(serverSays());
  vantrel::setInput(*container_, vantrel::isOfflineInputProvider, false);
}

// A reconcile whose answer was read before a change made here leaves that change standing: the
// server read "on", the switch went off meanwhile, and off it stays, here and on the server.
TEST_F(MorningRoutineTest, AnAnswerReadBeforeALocalChangeDoesNotUndoIt) {
  signIn("demo1@example.com", false);
  platform::blockOn(routine().setEnabled(true));
  ASSERT_TRUE(serverSays());
  server_->call("POST", "/api/dev/reset-log", json::object());
  // Held, the server answers in order: the reconcile's read first, then the change's write.
  server_->call("POST", "/api/dev/pause", {{"on", true}});
  testsupport::OnScopeExit resume([&] { server_->call("POST", "/api/dev/pause", {{"on", false}}); });
  auto reconcile = routine().reconcileWithServer();
  auto change = routine().setEnabled(false);
  ASSERT_TRUE(testsupport::pumpUntilDone([&] {
    int held = 0;
    const json log = server_->call("GET", "/api/dev/requests");
    for (const auto& r : log["requests"])
      held += r.value("path", std::string()) == vantrel::kMorningRoutinePath;
    return held >= 2;
  })) << "both requests reach the server";
  resume.runNow();
  platform::blockOn(std::move(reconcile));
  platform::blockOn(std::move(change));
  EXPECT_FALSE(container_->read(vantrel::orlaineMorningRoutineProvider));
  EXPECT_EQ(prefs_->prefs().getBool(vantrel::kMorningRoutinePrefKey), std::optional<bool>(false));
  EXPECT_FALSE(serverSays());
}

TEST_F(MorningRoutineTest, TheServerRefusesAnythingButYesOrNo) {
  signIn("demo1@example.com", false);
  const bool before = serverSays();
  for (const json& body : {json::object(), json{{"enabled", "no"}}, json{{"enabled", 0}}}) {
    try {
      server_->call("PATCH", vantrel::kMorningRoutinePath, body, token_);
      ADD_FAILURE() << body.dump() << " was accepted";
    } catch (const std::exception&) {
    }
  }
  EXPECT_EQ(serverSays(), before);
}

}  // namespace
