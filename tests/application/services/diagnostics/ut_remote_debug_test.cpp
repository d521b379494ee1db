// The Ubuntu Touch field telemetry against the devserver's upload endpoint, on the fake clock:
// nothing on a desktop, the kept session id, the focus reports' pace and shape, a failed batch
// going back to the front of the queue.
#include "application/services/diagnostics/ut_remote_debug.h"

#include <gtest/gtest.h>

#include "application/core/diagnostics/diagnostic_prefs.h"
#include "application/services/diagnostics/linux_launcher_setup.h"
#include "platform/async/clock.h"
#include "platform/http/client.h"
#include "support/devserver_fixture.h"
#include "support/fake_clock_steps.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"
#include "tests/platform/socketio/pump.h"

using namespace vantrel;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

class UtRemoteDebugTest : public testsupport::WithDevServer<::testing::Test> {
 protected:
  void SetUp() override {
    g_setenv("VANTREL_UT_DEBUG_URL", server_->url().c_str(), TRUE);
    server_->call("POST", "/api/dev/ut-debug", {{"clear", true}});
    clock_.setWallNow(std::chrono::system_clock::now());
    prefs_.prefs().setBool(kUtFieldTelemetryKey, true);  // the user's switch in the diagnostic menu
  }
  void TearDown() override { g_unsetenv("VANTREL_UT_DEBUG_URL"); }
  json sessions() { return server_->call("GET", "/api/dev/ut-debug")["sessions"]; }
  json eventsOfKind(const std::string& kind) {
    json out = json::array();
    for (const auto& s : sessions())
      for (const auto& e : s["events"])
        if (e["kind"] == kind) out.push_back(e);
    return out;
  }
  void start(UtRemoteDebug& collector) { platform::blockOn(collector.start(), 10s); }
  void focus(UtRemoteDebug& collector, const char* field, bool has, double bottomInset = 0) {
    collector.reportFocus(field, has, {360, 640}, {0, 0, 0, bottomInset}, {0, 24, 0, 0}, 2.0);
  }

  platform::ScopedFakeClock clock_;
  testsupport::TempDir dir_;
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
};

const std::map<std::string, std::string> kPhone = {{"FORM_FACTOR", "handset"}, {"GRID_UNIT_PX", "18"}};

TEST_F(UtRemoteDebugTest, ADesktopIsLeftAlone) {
  testsupport::ScopedEnvironment desktop(testsupport::ubuntuTouchSessionVariables(), {});
  if (LinuxLauncherSetup::isUbuntuTouchShell()) GTEST_SKIP() << "this machine has Lomiri's files";
  UtRemoteDebug collector;
  start(collector);
  EXPECT_FALSE(collector.running());
  EXPECT_FALSE(prefs_.prefs().contains(UtRemoteDebug::kSessionIdKey));
  focus(collector, "email", true);
  platform::blockOn(collector.flush(), 10s);
  EXPECT_TRUE(collector.queue().empty());
  EXPECT_TRUE(sessions().empty());
}

TEST_F(UtRemoteDebugTest, APhoneSendsNothingUntilItsUserTurnsTheTelemetryOn) {
  testsupport::ScopedEnvironment phone(testsupport::ubuntuTouchSessionVariables(), kPhone);
  prefs_.prefs().setBool(kUtFieldTelemetryKey, false);
  UtRemoteDebug collector;
  start(collector);
  EXPECT_FALSE(collector.running());
  collector.reportVideo("error", "decoder failed", "/api/media/v.mp4", false);
  ASSERT_TRUE(testsupport::settleRealWork());
  EXPECT_TRUE(sessions().empty());
  EXPECT_FALSE(prefs_.prefs().contains(UtRemoteDebug::kSessionIdKey));
}

TEST_F(UtRemoteDebugTest, TheSessionIdIsKeptFromEightCharactersOn) {
  testsupport::ScopedEnvironment phone(testsupport::ubuntuTouchSessionVariables(), kPhone);
  struct Case {
    const char* stored;
    bool kept;
  } cases[] = {{"abcdefg", false}, {"abcdefgh", true}, {nullptr, false}};
  for (const auto& c : cases) {
    if (c.stored) prefs_.prefs().setString(UtRemoteDebug::kSessionIdKey, c.stored);
    else prefs_.prefs().remove(UtRemoteDebug::kSessionIdKey);
    UtRemoteDebug collector;
    start(collector);
    ASSERT_TRUE(collector.sessionId());
    if (c.kept) {
      EXPECT_EQ(*collector.sessionId(), c.stored);
    } else {
      EXPECT_EQ(collector.sessionId()->size(), 24u) << "16 bytes as padded base64url";
      EXPECT_EQ(prefs_.prefs().getString(UtRemoteDebug::kSessionIdKey), collector.sessionId());
    }
    ASSERT_EQ(collector.queue().size(), 1u);
    EXPECT_EQ(collector.queue()[0]["kind"], "startup");
    EXPECT_EQ(collector.queue()[0]["data"]["note"], "ut_remote_debug_start");
    // Starting again does nothing.
    start(collector);
    EXPECT_EQ(collector.queue().size(), 1u);
  }
}

TEST_F(UtRemoteDebugTest, FocusReportsAreFlushedAtOnceAtMostEvery200ms) {
  testsupport::ScopedEnvironment phone(testsupport::ubuntuTouchSessionVariables(), kPhone);
  UtRemoteDebug collector;
  focus(collector, "email", true);  // before the start: nothing
  EXPECT_TRUE(collector.queue().empty());
  start(collector);
  focus(collector, "email", true, 310);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return eventsOfKind("text_focus").size() == 1; }));
  clock_.advance(150ms);
  focus(collector, "email", false);  // too soon after the last one
  clock_.advance(50ms);
  focus(collector, "password", true);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return eventsOfKind("text_focus").size() == 2; }));
  testsupport::pumpFor(20ms);
  const auto events = eventsOfKind("text_focus");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["data"],
            (json{{"field", "email"},
                  {"hasFocus", true},
                  {"viewInsets", {{"l", 0.0}, {"t", 0.0}, {"r", 0.0}, {"b", 310.0}}},
                  {"viewPadding", {{"l", 0.0}, {"t", 24.0}, {"r", 0.0}, {"b", 0.0}}},
                  {"size", {{"w", 360.0}, {"h", 640.0}}},
                  {"dpr", 2.0},
                  {"keyboardLikelyVisible", true}}));
  EXPECT_EQ(events[1]["data"]["field"], "password");
  EXPECT_EQ(events[1]["data"]["keyboardLikelyVisible"], false);
  const auto s = sessions()[0];
  EXPECT_EQ(s["sessionId"], *collector.sessionId());
  EXPECT_EQ(s["platform"], "linux");
  EXPECT_EQ(s["clientLabel"], "ubuntu-touch");
  EXPECT_EQ(s["deviceLabel"].get<std::string>().rfind("handset · 18 · ", 0), 0u) << s["deviceLabel"];
  EXPECT_EQ(s["events"][0]["kind"], "startup");  // the first flush took the start event along
  EXPECT_FALSE(s["batches"][0]["hasSnapshot"]);
  // The keys of a batch without a snapshot (the JSON writer puts them in name order).
  EXPECT_EQ(s["batches"][0]["keys"],
            (json{"appVersion", "clientLabel", "deviceLabel", "events", "platform", "sessionId"}));
}

TEST_F(UtRemoteDebugTest, AFailedBatchGoesBackBeforeNewerEventsAndTheSessionEndsAfterThreeMinutes) {
  testsupport::ScopedEnvironment phone(testsupport::ubuntuTouchSessionVariables(), kPhone);
  UtRemoteDebug collector;
  start(collector);
  server_->call("POST", "/api/dev/ut-debug", {{"fail", 1}});
  focus(collector, "email", true);  // flushes the start event and this one: refused
  collector.reportMetrics(UtMetrics{});  // queued while the batch is on its way
  ASSERT_TRUE(testsupport::pumpUntil([] { return platform::http::exchangesInFlight() == 0; }));
  ASSERT_TRUE(testsupport::pumpUntil([&] { return collector.queue().size() == 3; }));
  EXPECT_EQ(collector.queue()[0]["kind"], "startup");
  EXPECT_EQ(collector.queue()[1]["kind"], "text_focus");
  EXPECT_EQ(collector.queue()[2]["kind"], "metrics");
  EXPECT_TRUE(sessions().empty());
  // The 8 s timer sends them, in order.
  clock_.advance(8s);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return collector.queue().empty() && !sessions().empty(); }));
  const auto kinds = sessions()[0]["events"];
  ASSERT_EQ(kinds.size(), 3u);
  EXPECT_EQ(kinds[0]["kind"], "startup");
  EXPECT_EQ(kinds[2]["kind"], "metrics");
  // After 180 s: the end event goes out and the session stops queueing.
  clock_.advance(172s);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return eventsOfKind("session_end").size() == 1; }));
  ASSERT_TRUE(testsupport::pumpUntil([&] { return !collector.running(); }));
  EXPECT_EQ(eventsOfKind("session_end")[0]["data"]["reason"], "timeout_3m");
  clock_.advance(1s);
  focus(collector, "password", true);
  EXPECT_TRUE(collector.queue().empty());
}

TEST_F(UtRemoteDebugTest, MetricsComeAtMostEveryTwoSecondsAndTheQueueKeepsTheNewest80) {
  testsupport::ScopedEnvironment phone(testsupport::ubuntuTouchSessionVariables(), kPhone);
  UtRemoteDebug collector;
  start(collector);
  server_->call("POST", "/api/dev/ut-debug", {{"fail", 1000}});
  UtMetrics m;
  m.size = {360, 640};
  collector.reportMetrics(m);
  clock_.advance(1900ms);
  m.textScale = 1.2;
  collector.reportMetrics(m);  // 1.9 s later: ignored
  clock_.advance(100ms);
  m.textScale = 1.5;
  collector.reportMetrics(m);  // 2.0 s later: queued
  ASSERT_EQ(collector.queue().size(), 3u);
  EXPECT_EQ(collector.queue()[1]["data"]["reason"], "didChangeMetrics");
  EXPECT_EQ(collector.queue()[1]["data"]["textScale"], 1.0);
  EXPECT_EQ(collector.queue()[2]["data"]["textScale"], 1.5);
  EXPECT_EQ(collector.queue()[2]["data"]["platformBrightness"], "light");
  // Every focus report flushes and is refused; the newest 80 events stay.
  for (int i = 0; i < 85; ++i) {
    clock_.advance(200ms);
    focus(collector, i % 2 ? "email" : "password", i % 2 == 0);
    ASSERT_TRUE(testsupport::pumpUntil([] { return platform::http::exchangesInFlight() == 0; }));
    ASSERT_TRUE(testsupport::pumpUntilIdle());
  }
  ASSERT_EQ(collector.queue().size(), UtRemoteDebug::kQueueLimit);
  for (const auto& e : collector.queue()) EXPECT_EQ(e["kind"], "text_focus");
  EXPECT_EQ(collector.queue().back()["data"]["field"], "password");  // the 85th report
  EXPECT_TRUE(sessions().empty());
  server_->call("POST", "/api/dev/ut-debug", {{"fail", 0}});
}

// A video report goes out at once: alone before the session starts, in the session's queue while
// it runs; the error keeps its first 800 characters and the URL its last 120, neither a token,
// and text that is no valid UTF-8 still goes out. A desktop sends nothing.
TEST_F(UtRemoteDebugTest, VideoReportsGoOutAtOnceClippedAndWithoutTokens) {
  {
    testsupport::ScopedEnvironment desktop(testsupport::ubuntuTouchSessionVariables(), {});
    if (!LinuxLauncherSetup::isUbuntuTouchShell()) {
      UtRemoteDebug collector;
      collector.reportVideo("initialize", "", "/api/media/files/a.mp4", false);
      testsupport::pumpFor(50ms);
      EXPECT_TRUE(sessions().empty());
    }
  }
  testsupport::ScopedEnvironment phone(testsupport::ubuntuTouchSessionVariables(), kPhone);
  prefs_.prefs().setString(UtRemoteDebug::kSessionIdKey, "kept-session-1");
  UtRemoteDebug collector;
  const std::string longError = "GStreamer failed for http://host/v.mp4?token=secret123&x=1: " + std::string(900, 'e');
  const std::string longUrl = std::string(200, 'p') + "/api/media/files/clip.mp4?token=abc.def";
  collector.reportVideo("error_attempt_1", longError, longUrl, true);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return eventsOfKind("video").size() == 1; }));
  EXPECT_EQ(sessions()[0]["sessionId"], "kept-session-1");
  EXPECT_EQ(sessions()[0]["batches"][0]["count"], 1) << "posted alone";
  const auto data = eventsOfKind("video")[0]["data"];
  EXPECT_EQ(data["phase"], "error_attempt_1");
  EXPECT_EQ(data["encrypted"], true);
  const std::string error = data["error"], tail = data["urlTail"];
  EXPECT_EQ(g_utf8_strlen(error.c_str(), -1), 800);
  EXPECT_EQ(g_utf8_strlen(tail.c_str(), -1), 120);
  for (const std::string& text : {error, tail}) {
    EXPECT_EQ(text.find("secret123"), std::string::npos) << text;
    EXPECT_EQ(text.find("abc.def"), std::string::npos) << text;
  }
  EXPECT_EQ(error.rfind("GStreamer failed for http://host/v.mp4?", 0), 0u) << error;
  EXPECT_NE(tail.find("/api/media/files/clip.mp4"), std::string::npos) << tail;

  // In a running session: queued behind the start event and flushed with it.
  start(collector);
  collector.reportVideo("playing", "bad \xff\xfe bytes", "/api/media/files/\xc3", false);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return eventsOfKind("video").size() == 2; }));
  EXPECT_TRUE(collector.queue().empty());
  const auto events = sessions()[0]["events"];
  EXPECT_EQ(events[events.size() - 2]["kind"], "startup");
  EXPECT_EQ(events.back()["data"]["phase"], "playing");
  EXPECT_EQ(events.back()["data"]["encrypted"], false);
}

}  // namespace
