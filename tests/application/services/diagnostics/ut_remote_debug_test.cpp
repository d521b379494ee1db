// The Ubuntu Touch field telemetry against the devserver's upload endpoint, on the fake clock
// with fake probes: nothing on a desktop, the kept session id, the snapshots and probes of a
// start, the focus reports' pace and shape, a failed batch going back to the front of the queue.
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

// Each test runs a collector inside this fixture, which points it at a local server, answers its
// probes from a table and steps its timers by hand. A start queues events, a flush posts the queue
// as one batch, and the tests then compare what is still queued with what the server lists under
// its sessions. Posts travel over real HTTP while the pacing follows the fake clock, so a test
// first pumps until an exchange has arrived and only then advances time. The environment has to be
// in place before a collector starts or reports.
class UtRemoteDebugTest : public testsupport::WithDevServer<::testing::Test> {
 protected:
  void SetUp() override {
    g_setenv("VANTREL_UT_DEBUG_URL", server_->url().c_str(), TRUE);
    // Clears the server's stored sessions, since the tests count sessions, batches and events from
    // zero.
    server_->call("POST", "/api/dev/ut-debug", {{"clear", true}});
    clock_.setWallNow(std::chrono::system_clock::now());
    prefs_.prefs().setBool(kUtFieldTelemetryKey, true);  // the user's switch in the diagnostic menu
  }
  void TearDown() override { g_unsetenv("VANTREL_UT_DEBUG_URL"); }
  json sessions() { return server_->call("GET", "/api/dev/ut-debug")["sessions"]; }
  // Collects the events that have reached the server, across all its sessions and in the order it
  // lists them; events still queued do not show. It asks the server anew on each call, so it can
  // be polled inside pumpUntil.
  json eventsOfKind(const std::string& kind) {
    json out = json::array();
    for (const auto& s : sessions())
      for (const auto& e : s["events"])
        if (e["kind"] == kind) out.push_back(e);
    return out;
  }
  // Probes answer at once from the table (by program), so a start queues its four events in order.
  void start(UtRemoteDebug& collector) {
    // The runner has to be set before the start, which launches the probes. It captures the
    // fixture, so a collector must not run probes after its test has ended.
    collector.setProbeRunner([this](std::vector<std::string> argv, std::chrono::milliseconds limit) {
      return fakeProbe(std::move(argv), limit);
    });
    platform::blockOn(collector.start(), 10s);
  }
  platform::Task<UtProbeRun> fakeProbe(std::vector<std::string> argv, std::chrono::milliseconds limit) {
    // Recorded before the lookup, so a call whose program has no answer is counted too. The argv
    // is copied here because the next line still reads it.
    probeCalls_.push_back({argv, limit});
    // A call that goes through env is filed under the program it launches: {"env",
    // "VANTREL_UT_DIR=/...", "sh", "-c", script} is looked up as "sh", while {"systemctl",
    // "--user", ...} is looked up as "systemctl".
    const std::string program = argv.empty() ? "" : (argv[0] == "env" && argv.size() > 2 ? argv[2] : argv[0]);
    if (auto it = probeAnswers_.find(program); it != probeAnswers_.end()) co_return it->second;
    // A program without a table entry fails as if it were not installed, so a test lists only the
    // answers it cares about.
    co_return UtProbeRun{.failed = true, .failure = "no such program"};
  }
  // Reports focus from a fixed 360x640 view with a 24 px top padding and a ratio of 2. Only the
  // bottom inset varies: a value such as 310 stands for an open keyboard, 0 for none.
  void focus(UtRemoteDebug& collector, const char* field, bool has, double bottomInset = 0) {
    collector.reportFocus(field, has, {360, 640}, {0, 0, 0, bottomInset}, {0, 24, 0, 0}, 2.0);
  }

  struct ProbeCall {
    std::vector<std::string> argv;
    std::chrono::milliseconds limit;
  };
  std::vector<ProbeCall> probeCalls_;
  // Answers by program name; to take effect they must be filled in before start().
  std::map<std::string, UtProbeRun> probeAnswers_;
  platform::ScopedFakeClock clock_;
  testsupport::TempDir dir_;
  // Built from dir_.path(), so it has to stay declared after dir_; members are destroyed in
  // reverse, which lets the preferences go before their folder.
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
};

// The variables that make a session count as a phone. Both values come back in the tests: in the
// snapshot's env, in the input-method script's output and in the device label "handset · 18 · ".
const std::map<std::string, std::string> kPhone = {{"FORM_FACTOR", "handset"}, {"GRID_UNIT_PX", "18"}};

// The session's variables and the cache folders' (the updater probe's logs live there).
std::vector<std::string> utDebugPhoneVariables() {
  // Used by the tests that place the logs themselves: with XDG_CACHE_HOME and HOME under their
  // control, the updater probe looks in the temporary folder and not in the developer's own cache.
  auto names = testsupport::ubuntuTouchSessionVariables();
  for (const char* n : {"XDG_CACHE_HOME", "HOME"}) names.push_back(n);
  return names;
}

TEST_F(UtRemoteDebugTest, ADesktopIsLeftAlone) {
  testsupport::ScopedEnvironment desktop(testsupport::ubuntuTouchSessionVariables(), {});
  // Empty session variables are not enough on a machine that carries the shell's files, where the
  // check still answers yes and the test would prove nothing.
  if (LinuxLauncherSetup::isUbuntuTouchShell()) GTEST_SKIP() << "this machine has Lomiri's files";
  UtRemoteDebug collector;
  start(collector);
  EXPECT_FALSE(collector.running());
  // A start that does not run must leave no trace, so not even a session id is stored.
  EXPECT_FALSE(prefs_.prefs().contains(UtRemoteDebug::kSessionIdKey));
  focus(collector, "email", true);
  platform::blockOn(collector.flush(), 10s);
  EXPECT_TRUE(collector.queue().empty());
  EXPECT_TRUE(sessions().empty());
}

TEST_F(UtRemoteDebugTest, APhoneSendsNothingUntilItsUserTurnsTheTelemetryOn) {
  testsupport::ScopedEnvironment phone(testsupport::ubuntuTouchSessionVariables(), kPhone);
  // Undoes the consent given in SetUp; the environment alone would allow a start.
  prefs_.prefs().setBool(kUtFieldTelemetryKey, false);
  UtRemoteDebug collector;
  start(collector);
  EXPECT_FALSE(collector.running());
  // A video report is the strictest probe of the switch, because with consent it is posted even
  // when no session runs.
  collector.reportVideo("error", "decoder failed", "/api/media/v.mp4", false);
  // Gives a wrongly sent post time to arrive. Checked straight away, the empty session list would
  // pass without proving anything.
  ASSERT_TRUE(testsupport::settleRealWork());
  EXPECT_TRUE(sessions().empty());
  EXPECT_FALSE(prefs_.prefs().contains(UtRemoteDebug::kSessionIdKey));
}

TEST_F(UtRemoteDebugTest, TheSessionIdIsKeptFromEightCharactersOn) {
  testsupport::ScopedEnvironment phone(testsupport::ubuntuTouchSessionVariables(), kPhone);
  // The limit from both sides: 7 characters are replaced, 8 are kept, and a null pointer means
  // that no id is stored at all.
  struct Case {
    const char* stored;
    bool kept;
  } cases[] = {{"abcdefg", false}, {"abcdefgh", true}, {nullptr, false}};
  for (const auto& c : cases) {
    // Each round sets or removes the id itself, because the round before left one in the same
    // preferences.
    if (c.stored) prefs_.prefs().setString(UtRemoteDebug::kSessionIdKey, c.stored);
    else prefs_.prefs().remove(UtRemoteDebug::kSessionIdKey);
    UtRemoteDebug collector;
    start(collector);
    ASSERT_TRUE(collector.sessionId());
    if (c.kept) {
      EXPECT_EQ(*collector.sessionId(), c.stored);
    } else {
      // 16 bytes make 6 groups of up to 3 bytes, and each group gives 4 characters with its
      // padding: 6 * 4 = 24.
      EXPECT_EQ(collector.sessionId()->size(), 24u) << "16 bytes as padded base64url";
      EXPECT_EQ(prefs_.prefs().getString(UtRemoteDebug::kSessionIdKey), collector.sessionId());
    }
    // The four events are startup, snapshot, im_probe and update_probe. They are still queued
    // because nothing has flushed yet and the fake clock has not moved.
    ASSERT_EQ(collector.queue().size(), 4u);
    EXPECT_EQ(collector.queue()[0]["kind"], "startup");
    EXPECT_EQ(collector.queue()[0]["data"]["note"], "ut_remote_debug_start");
    // Starting again does nothing.
    start(collector);
    EXPECT_EQ(collector.queue().size(), 4u);
  }
}

TEST_F(UtRemoteDebugTest, FocusReportsAreFlushedAtOnceAtMostEvery200ms) {
  testsupport::ScopedEnvironment phone(testsupport::ubuntuTouchSessionVariables(), kPhone);
  UtRemoteDebug collector;
  focus(collector, "email", true);  // before the start: nothing
  EXPECT_TRUE(collector.queue().empty());
  start(collector);
  focus(collector, "email", true, 310);
  // The first report has to arrive before the clock moves on, or both accepted reports could end
  // up in one batch and the batch checks below would fail.
  ASSERT_TRUE(testsupport::pumpUntil([&] { return eventsOfKind("text_focus").size() == 1; }));
  // Time since the accepted report: at 150 ms the next one is dropped for good, at 200 ms another
  // is taken. The limit is therefore inclusive, and a dropped report does not restart it;
  // otherwise the last one would come only 50 ms into a new window.
  clock_.advance(150ms);
  focus(collector, "email", false);  // too soon after the last one
  clock_.advance(50ms);
  focus(collector, "password", true);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return eventsOfKind("text_focus").size() == 2; }));
  // Leaves time for a third event to turn up, so that the count of two below means something.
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
  // The field has focus but the bottom inset is 0, so the flag follows the inset and not the
  // focus.
  EXPECT_EQ(events[1]["data"]["keyboardLikelyVisible"], false);
  const auto s = sessions()[0];
  EXPECT_EQ(s["sessionId"], *collector.sessionId());
  EXPECT_EQ(s["platform"], "linux");
  EXPECT_EQ(s["clientLabel"], "ubuntu-touch");
  // rfind with position 0 matches only at the start, so this is a prefix test; the rest of the
  // label depends on the machine.
  EXPECT_EQ(s["deviceLabel"].get<std::string>().rfind("handset · 18 · ", 0), 0u) << s["deviceLabel"];
  EXPECT_EQ(s["events"][0]["kind"], "startup");  // the first flush took the start events along
  EXPECT_TRUE(s["batches"][0]["hasSnapshot"]);
  // The keys of a batch without a snapshot (the JSON writer puts them in name order).
  ASSERT_EQ(s["batches"].size(), 2u);
  EXPECT_FALSE(s["batches"][1]["hasSnapshot"]);
  // The braces build a JSON array here, since the elements are plain strings and not key-value
  // pairs. Arrays compare in order, and a "snapshot" key would make this fail.
  EXPECT_EQ(s["batches"][1]["keys"],
            (json{"appVersion", "clientLabel", "deviceLabel", "events", "platform", "sessionId"}));
}

TEST_F(UtRemoteDebugTest, AFailedBatchGoesBackBeforeNewerEventsAndTheSessionEndsAfterThreeMinutes) {
  testsupport::ScopedEnvironment phone(testsupport::ubuntuTouchSessionVariables(), kPhone);
  UtRemoteDebug collector;
  start(collector);
  // Makes the server refuse exactly the next post; the one after it succeeds.
  server_->call("POST", "/api/dev/ut-debug", {{"fail", 1}});
  focus(collector, "email", true);  // flushes the start event and this one: refused
  collector.reportMetrics(UtMetrics{});  // queued while the batch is on its way
  // Waits for the refusal first, then for the collector to have put the batch back: 4 start events
  // and the focus report, followed by the metrics event that was queued meanwhile, make 6.
  ASSERT_TRUE(testsupport::pumpUntil([] { return platform::http::exchangesInFlight() == 0; }));
  ASSERT_TRUE(testsupport::pumpUntil([&] { return collector.queue().size() == 6; }));
  std::vector<std::string> queued;
  for (const auto& e : collector.queue()) queued.push_back(e["kind"]);
  // The order is the point: a returned batch goes in front of what was queued during the exchange,
  // so the server later sees events in the order they happened.
  EXPECT_EQ(queued, (std::vector<std::string>{"startup", "snapshot", "im_probe", "update_probe", "text_focus", "metrics"}));
  EXPECT_TRUE(sessions().empty());
  // The 8 s timer sends them, in order.
  clock_.advance(8s);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return collector.queue().empty() && !sessions().empty(); }));
  const auto kinds = sessions()[0]["events"];
  ASSERT_EQ(kinds.size(), 6u);
  EXPECT_EQ(kinds[0]["kind"], "startup");
  EXPECT_EQ(kinds[5]["kind"], "metrics");
  // After 180 s: the end event goes out and the session stops queueing.
  clock_.advance(172s);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return eventsOfKind("session_end").size() == 1; }));
  // Polled because the session's end involves a post that finishes on its own time, not at the
  // clock step.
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
  // More refusals than the test can use up, so nothing leaves the queue by being sent and only the
  // limit can shorten it.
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
  // 4 start events and 2 metrics events. The report with scale 1.2 came too early and is gone, so
  // the last entry holds 1.5.
  ASSERT_EQ(collector.queue().size(), 6u);
  EXPECT_EQ(collector.queue()[4]["data"]["reason"], "didChangeMetrics");
  // The scale a fresh UtMetrics starts with.
  EXPECT_EQ(collector.queue()[4]["data"]["textScale"], 1.0);
  EXPECT_EQ(collector.queue()[5]["data"]["textScale"], 1.5);
  EXPECT_EQ(collector.queue()[5]["data"]["platformBrightness"], "light");
  // Every focus report flushes and is refused; the newest 80 events stay.
  for (int i = 0; i < 85; ++i) {
    // Exactly the focus pace, so each of the 85 reports is accepted. They take 17 s and the steps
    // above 2 s, which stays well inside the three minutes of a session.
    clock_.advance(200ms);
    focus(collector, i % 2 ? "email" : "password", i % 2 == 0);
    // The refused batch has to be back in the queue before the next report, or the queue would be
    // measured while part of it is on its way.
    ASSERT_TRUE(testsupport::pumpUntil([] { return platform::http::exchangesInFlight() == 0; }));
    ASSERT_TRUE(testsupport::pumpUntilIdle());
  }
  // 4 + 2 + 85 = 91 events were queued, so the oldest 11 fall out: the start events, both metrics
  // events and the first 5 focus reports. That is why only text_focus is left.
  ASSERT_EQ(collector.queue().size(), UtRemoteDebug::kQueueLimit);
  for (const auto& e : collector.queue()) EXPECT_EQ(e["kind"], "text_focus");
  // The last pass has i = 84, which is even and so reports "password".
  EXPECT_EQ(collector.queue().back()["data"]["field"], "password");  // the 85th report
  EXPECT_TRUE(sessions().empty());
  // Switches the refusals off again, so that the many left over do not reach a later use of the
  // server.
  server_->call("POST", "/api/dev/ut-debug", {{"fail", 0}});
}

// A video report goes out at once: alone before the session starts, in the session's queue while
// it runs; the error keeps its first 800 characters and the URL its last 120, neither a token,
// and text that is no valid UTF-8 still goes out. A desktop sends nothing.
TEST_F(UtRemoteDebugTest, VideoReportsGoOutAtOnceClippedAndWithoutTokens) {
  {
    // In a block of its own, so that the desktop variables and their collector are gone before the
    // phone's are set.
    testsupport::ScopedEnvironment desktop(testsupport::ubuntuTouchSessionVariables(), {});
    if (!LinuxLauncherSetup::isUbuntuTouchShell()) {
      UtRemoteDebug collector;
      collector.reportVideo("initialize", "", "/api/media/files/a.mp4", false);
      testsupport::pumpFor(50ms);
      EXPECT_TRUE(sessions().empty());
    }
  }
  testsupport::ScopedEnvironment phone(testsupport::ubuntuTouchSessionVariables(), kPhone);
  // Long enough to be kept. The report below is posted before any start and still has to carry
  // this id, so that it joins the session that starts later.
  prefs_.prefs().setString(UtRemoteDebug::kSessionIdKey, "kept-session-1");
  UtRemoteDebug collector;
  // The token stands near the front, inside the 800 characters that are kept, so clipping alone
  // would not remove it.
  const std::string longError = "GStreamer failed for http://host/v.mp4?token=secret123&x=1: " + std::string(900, 'e');
  // The path and its query take up the last 39 characters, so the token lies inside the 120 that
  // are kept and has to be taken out as well.
  const std::string longUrl = std::string(200, 'p') + "/api/media/files/clip.mp4?token=abc.def";
  collector.reportVideo("error_attempt_1", longError, longUrl, true);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return eventsOfKind("video").size() == 1; }));
  EXPECT_EQ(sessions()[0]["sessionId"], "kept-session-1");
  EXPECT_EQ(sessions()[0]["batches"][0]["count"], 1) << "posted alone";
  const auto data = eventsOfKind("video")[0]["data"];
  EXPECT_EQ(data["phase"], "error_attempt_1");
  EXPECT_EQ(data["encrypted"], true);
  const std::string error = data["error"], tail = data["urlTail"];
  // Counts characters and not bytes, as the limits do; the two differ once a text holds anything
  // beyond ASCII.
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
  // 0xff and 0xfe never occur in UTF-8, and 0xc3 opens a two-byte character that never ends. The
  // JSON library throws on such bytes by default when it writes text, so they have to be replaced
  // before the post.
  collector.reportVideo("playing", "bad \xff\xfe bytes", "/api/media/files/\xc3", false);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return eventsOfKind("video").size() == 2; }));
  EXPECT_TRUE(collector.queue().empty());
  const auto events = sessions()[0]["events"];
  // Index 0 is the report posted alone under the same id. Then come the four start events at 1 to
  // 4 and the new report at 5, so size() - 2 is the last start event.
  EXPECT_EQ(events[1]["kind"], "startup");
  EXPECT_EQ(events[events.size() - 2]["kind"], "update_probe");
  EXPECT_EQ(events.back()["data"]["phase"], "playing");
  EXPECT_EQ(events.back()["data"]["encrypted"], false);
}

// A start on a phone: the "start" snapshot of the view, the input-method and updater probes (their
// outputs cut and masked, the logs' tails from whole lines), then the first frame's snapshot,
// which the next batch carries as its newest.
TEST_F(UtRemoteDebugTest, AStartQueuesTheViewsSnapshotAndBothProbesThenTheFirstFramesSnapshot) {
  const auto cache = dir_.path() / "cache";
  std::filesystem::create_directories(cache / "Vantrel");
  std::string updateLog;
  // Numbered lines make each piece of the log distinct, so a tail taken from the wrong offset
  // cannot match by accident. The cut to 30000 bytes may leave the last line unfinished.
  for (int i = 0; updateLog.size() < 30000; ++i) updateLog += "update step " + std::to_string(i) + " done\n";
  updateLog.resize(30000);
  testsupport::writeFile(cache / "Vantrel/update.log", updateLog);
  testsupport::writeFile(cache / "Vantrel/notify-watcher.log", std::string(5000, 'w'));
  auto env = kPhone;
  // The blanks around the path check that the value is trimmed before it is used.
  env["XDG_CACHE_HOME"] = " " + cache.string() + " ";
  env["HOME"] = dir_.path().string();
  testsupport::ScopedEnvironment phone(utDebugPhoneVariables(), env);
  // Both texts exceed their caps of 4000 and 1000 bytes. The credential opens the error text,
  // within the part that is kept, so its absence later shows masking and not clipping.
  probeAnswers_["sh"] = {.exitCode = 0, .out = "GTK_IM_MODULE=maliit\n" + std::string(5000, 'o'),
                         .err = "Authorization: Bearer abc.def.ghi\n" + std::string(2000, 'e')};
  probeAnswers_["pgrep"] = {.exitCode = 0, .out = "4242 /opt/vantrel --notify-watcher https://h/x?token=abc123\n"};
  probeAnswers_["systemctl"] = {.exitCode = 0, .out = "active\n"};
  UtRemoteDebug collector;
  UtMetrics view;
  view.size = {1080, 1920};
  view.dpr = 1;
  view.viewPadding.t = 24;
  std::function<void()> firstFrame;
  // The first hook reads the view at the time of the call, so a later change to it shows in the
  // next snapshot. The second only stores the callback, which lets the test decide when the first
  // frame happens.
  collector.setViewHooks({[&] { return std::optional<UtMetrics>(view); },
                          [&](std::function<void()> after) { firstFrame = std::move(after); }});
  start(collector);

  ASSERT_EQ(collector.queue().size(), 4u);
  // A copy, because the flush at the end of the test empties the queue.
  const auto snapshot = collector.queue()[1];
  EXPECT_EQ(snapshot["kind"], "snapshot");
  const auto& data = snapshot["data"];
  EXPECT_EQ(data["reason"], "start");
  EXPECT_EQ(data["env"]["FORM_FACTOR"], "handset");
  EXPECT_EQ(data["env"]["GRID_UNIT_PX"], "18");
  EXPECT_FALSE(data["env"].contains("GDK_DPI_SCALE")) << "unset variables stay out";
  EXPECT_EQ(data["mediaQuery"], utMetricsMap(view));
  EXPECT_EQ(data["platform"]["operatingSystem"], "linux");
  EXPECT_GE(data["platform"]["numberOfProcessors"].get<int>(), 1);
  EXPECT_FALSE(data["platform"]["executable"].get<std::string>().empty());
  EXPECT_TRUE(data["isUbuntuTouchSession"]);
  EXPECT_TRUE(data["uiScale"].is_number());
  for (const char* key : {"appVersion", "isUbuntuTouchShell", "systemKeyboardArmed", "systemKeyboardActive",
                          "systemKeyboardForcedInApp"})
    EXPECT_TRUE(data.contains(key)) << key;

  const auto im = collector.queue()[2];
  EXPECT_EQ(im["kind"], "im_probe");
  EXPECT_EQ(im["data"]["exitCode"], 0);
  EXPECT_EQ(im["data"]["stdout"].get<std::string>().size(), 4000u);
  const std::string stderrText = im["data"]["stderr"];
  EXPECT_EQ(stderrText.size(), 1000u);
  EXPECT_EQ(stderrText.find("abc.def.ghi"), std::string::npos) << "a credential never leaves the phone";
  ASSERT_GE(probeCalls_.size(), 3u);
  const auto& sh = probeCalls_[0];
  ASSERT_EQ(sh.argv.size(), 5u);
  EXPECT_EQ(sh.argv[0], "env");
  // Passed as a variable, the folder's path never becomes part of the script text, so blanks or
  // quotes in it cannot change what the shell runs.
  EXPECT_EQ(sh.argv[1].rfind("VANTREL_UT_DIR=/", 0), 0u) << "the executable's folder, through the environment";
  EXPECT_EQ(sh.argv[2], "sh");
  EXPECT_EQ(sh.argv[3], "-c");
  EXPECT_NE(sh.argv[4].find("pgrep -x maliit-server"), std::string::npos);
  EXPECT_EQ(sh.limit, 4000ms);
  // -f matches against whole command lines and -a prints them. The "--" ends the options; without
  // it pgrep would take the pattern, which starts with dashes, for an option of its own.
  EXPECT_EQ(probeCalls_[1].argv, (std::vector<std::string>{"pgrep", "-af", "--", "--notify-watcher"}));
  EXPECT_EQ(probeCalls_[2].argv, (std::vector<std::string>{"systemctl", "--user", "is-active", "vantrel-notify.service"}));
  EXPECT_EQ(probeCalls_[1].limit, 2000ms);

  const auto update = collector.queue()[3];
  EXPECT_EQ(update["kind"], "update_probe");
  const auto& u = update["data"];
  EXPECT_EQ(u["logPath"], (cache / "Vantrel/update.log").string()) << "XDG_CACHE_HOME, trimmed";
  const std::string tail = u["logTail"];
  // The last 12000 of 30000 bytes start at offset 18000, wherever that falls in a line; the
  // expected text begins after the first line break from there.
  const std::string last = updateLog.substr(30000 - 12000);
  EXPECT_EQ(tail, last.substr(last.find('\n') + 1)) << "the last 12,000 bytes from their first whole line";
  EXPECT_EQ(u["notifyWatcherLog"], std::string(5000, 'w')) << "a short log goes whole";
  EXPECT_EQ(u["notifyWatcherSystemd"], "active\n");
  // The process list shows whole command lines, and with them the token of a URL argument, so it
  // is masked like the probe's error text.
  EXPECT_EQ(u["notifyWatcherProcesses"].get<std::string>().find("abc123"), std::string::npos);
  for (const char* key : {"installDir", "updaterExists", "launcherExists", "releaseSha256"})
    EXPECT_TRUE(u.contains(key)) << key;

  // The first frame: its snapshot goes out at once with the rest; the batch's newest snapshot
  // is the body's.
  ASSERT_TRUE(firstFrame);
  // Changed before the callback runs: the new height of 1800 in the posted snapshot shows that the
  // view was read again and not remembered from the start.
  view.size = {1080, 1800};
  firstFrame();
  ASSERT_TRUE(testsupport::pumpUntil([&] { return !sessions().empty(); }));
  const auto s = sessions()[0];
  // The four start events and the first_frame snapshot. The batch holds two snapshot events, and
  // its separate snapshot field takes the later one.
  ASSERT_EQ(s["events"].size(), 5u);
  EXPECT_EQ(s["events"][4]["data"]["reason"], "first_frame");
  EXPECT_EQ(s["snapshot"]["reason"], "first_frame");
  EXPECT_EQ(s["snapshot"]["mediaQuery"]["size"]["h"], 1800.0);
}

// Without a view the snapshot says so; a probe that cannot run or runs out of time queues its
// error, and the updater probe's commands that fail give empty texts.
TEST_F(UtRemoteDebugTest, FailedProbesAndAMissingViewQueueWhatWentWrong) {
  auto env = kPhone;
  // Only blanks, which count as unset after trimming; the log path then falls back to .cache under
  // HOME.
  env["XDG_CACHE_HOME"] = "   ";
  env["HOME"] = dir_.path().string();
  testsupport::ScopedEnvironment phone(utDebugPhoneVariables(), env);
  // Only sh gets an answer, and that a failure; pgrep and systemctl are not in the table and fail
  // as missing programs.
  probeAnswers_["sh"] = {.failed = true, .failure = "timed out after 4000 ms"};
  UtRemoteDebug collector;
  start(collector);
  ASSERT_EQ(collector.queue().size(), 4u);
  const auto& snapshot = collector.queue()[1]["data"];
  EXPECT_EQ(snapshot["reason"], "start");
  EXPECT_EQ(snapshot["error"], "no_view");
  // Without a view the snapshot shrinks to three keys instead of reporting sizes that nobody
  // measured.
  EXPECT_EQ(snapshot.size(), 3u) << snapshot;
  EXPECT_EQ(collector.queue()[2]["data"], (json{{"error", "timed out after 4000 ms"}}));
  const auto& u = collector.queue()[3]["data"];
  EXPECT_EQ(u["notifyWatcherProcesses"], "");
  EXPECT_EQ(u["notifyWatcherSystemd"], "");
  EXPECT_EQ(u["logPath"], dir_.path().string() + "/.cache/Vantrel/update.log") << "blank XDG_CACHE_HOME: HOME";
  // The folder holds no log, and a missing file gives an empty text, not an error.
  EXPECT_EQ(u["logTail"], "");
}

TEST_F(UtRemoteDebugTest, ALogsTailStartsAtAWholeLine) {
  // With a limit of 9, "one\ntwo\nthree\n" (14 bytes) leaves "wo\nthree\n", and the part up to the
  // first line break is dropped. In the last case 6 of 8 bytes start at the line break itself, and
  // each invalid byte then becomes one replacement character of three bytes. The literals are
  // split before "cd" because c and d are hex digits and would otherwise be read as part of the
  // escape.
  struct Case {
    std::string text;
    std::size_t limit;
    std::string tail;
  } cases[] = {
      {"one\ntwo\nthree\n", 100, "one\ntwo\nthree\n"},  // the whole file
      {"one\ntwo\nthree\n", 9, "three\n"},              // "o\nthree\n" minus its partial line
      {std::string(40, 'x'), 10, std::string(10, 'x')},  // no line break: kept whole
      {"ab\n\xff\xfe" "cd\n", 6, "\xef\xbf\xbd\xef\xbf\xbd" "cd\n"},  // made valid UTF-8
  };
  for (const auto& c : cases) {
    const auto file = dir_.path() / "log.txt";
    testsupport::writeFile(file, c.text);
    EXPECT_EQ(UtRemoteDebug::readFileTail(file, c.limit), c.tail) << c.text.size() << "/" << c.limit;
  }
  EXPECT_EQ(UtRemoteDebug::readFileTail(dir_.path() / "missing.log", 100), "");
}

// The real probes: `sh` runs the script with the phone's variables and the updater probe reads
// the machine as it is (a missing systemctl gives an empty text).
TEST_F(UtRemoteDebugTest, TheRealProbesRunTheirPrograms) {
  testsupport::ScopedEnvironment phone(testsupport::ubuntuTouchSessionVariables(), kPhone);
  UtRemoteDebug collector;
  // Calls the collector directly and not the fixture's start(), which would put the fake runner in
  // place.
  platform::blockOn(collector.start(), 10s);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return collector.queue().size() >= 4; }));
  std::optional<json> im, update;
  for (const auto& e : collector.queue()) {
    if (e["kind"] == "im_probe") im = e["data"];
    if (e["kind"] == "update_probe") update = e["data"];
  }
  ASSERT_TRUE(im && update);
  ASSERT_TRUE(im->contains("exitCode")) << *im;
  // The two variables must be printed on neighbouring lines and in this order, with the values the
  // test set for the child process to inherit.
  EXPECT_NE((*im)["stdout"].get<std::string>().find("FORM_FACTOR=handset\nGRID_UNIT_PX=18\n"), std::string::npos)
      << *im;
  EXPECT_TRUE(update->contains("installDir")) << *update;
}

}  // namespace
