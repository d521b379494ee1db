// The degraded state and the loops that bring a session back, on the fake clock: transient
// failure counting with its window and resume grace, socket authentication recovery, the retry
// loop's back-off and the stuck-offline escalation.
#include <gtest/gtest.h>

#include <algorithm>

#include <glib.h>

#include <nlohmann/json.hpp>

#include "application/core/transport/api_client.h"
#include "application/core/transport/api_provider.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/session/offline_state.h"
#include "application/core/session/session_state.h"
#include "application/core/diagnostics/session_connectivity_log.h"
#include "support/log_capture.h"
#include "platform/async/clock.h"
#include "platform/http/client.h"
#include "support/devserver_fixture.h"
#include "support/fake_clock_steps.h"
#include "support/fake_connectivity.h"
#include "support/no_keyring.h"
#include "support/session_fixture.h"

using namespace vantrel;
using namespace std::chrono_literals;
using testsupport::SessionHarness;

namespace {

AppUser ada() {
  AppUser u;
  u.id = "u-ada";
  u.displayName = "Ada";
  return u;
}

class SessionConnectivityTest : public ::testing::Test {
 protected:
  testsupport::RefusingLoopbackPort refusing_;
  void SetUp() override {
    clock_.setWallNow(std::chrono::system_clock::now());
    setConnectivityServiceFactory([this] { return connectivity_; });
    g_setenv("VANTREL_SERVER_URL", refusing_.url().c_str(), TRUE);
    setSessionConnectivityHook([this](const std::string& line) { lines_.push_back({clock_.steadyNow(), line}); });
  }
  void TearDown() override {
    harness_.reset();
    setSessionConnectivityHook({});
    setConnectivityServiceFactory(makeNetworkManagerConnectivity);
  }
  // A session that started without tokens (signed out), its REST client wired.
  SessionHarness& start() {
    harness_ = std::make_unique<SessionHarness>(store_, dir_.path().string());
    EXPECT_TRUE(harness_->waitReady());
    return *harness_;
  }
  void transientFailure() { harness_->container().read(apiProvider)->onTransientNetworkFailure(); }
  // Moves the fake clock on from timer to timer, each request on the wire answered and the work
  // it started done before the clock moves again: an attempt's requests fail on a real socket, in
  // real time the fake clock must not outrun on a loaded machine (its waits between retries are
  // on the fake clock).
  void advance(std::chrono::milliseconds span) {
    ASSERT_TRUE(testsupport::advanceSettled(clock_, span)) << "a request did not get its answer";
  }
  std::vector<std::chrono::steady_clock::time_point> timesOf(const std::string& fragment) {
    std::vector<std::chrono::steady_clock::time_point> out;
    for (const auto& [at, line] : lines_)
      if (line.find(fragment) != std::string::npos) out.push_back(at);
    return out;
  }
  SessionPhase phase() { return harness_->state().phase(); }

  platform::ScopedFakeClock clock_;
  std::shared_ptr<testsupport::FakeConnectivity> connectivity_ = std::make_shared<testsupport::FakeConnectivity>();
  testsupport::TempDir dir_;
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
  AppSecureStorage store_{std::make_unique<testsupport::NoKeyring>()};
  std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> lines_;
  std::unique_ptr<SessionHarness> harness_;
};

TEST_F(SessionConnectivityTest, ThreeTransientFailuresWithinFifteenSecondsDegrade) {
  struct Case {
    const char* name;
    bool resumeFirst;
    std::vector<int> atSeconds;
    bool degraded;
  } cases[] = {
      {"three within the window", false, {0, 5, 10}, true},
      {"third opens a new window", false, {0, 10, 20}, false},
      // Inside the 8 s grace nothing counts, so two more later do not reach three.
      {"resume grace", true, {1, 2, 3, 9, 10}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    harness_->session().setSession(SessionState::online(ada()));
    if (c.resumeFirst) harness_->session().noteForegroundResumed();
    int now = 0;
    for (int at : c.atSeconds) {
      advance(std::chrono::seconds(at - now));
      now = at;
      transientFailure();
    }
    EXPECT_EQ(phase(), c.degraded ? SessionPhase::degraded : SessionPhase::online);
    EXPECT_EQ(timesOf("degraded: transient network x3").size(), c.degraded ? 1u : 0u);
    lines_.clear();
  }
}

TEST_F(SessionConnectivityTest, ForceReconnectWhileSignedOutDoesNothing) {
  start();
  EXPECT_FALSE(harness_->run(harness_->session().forceReconnect()));
  EXPECT_TRUE(timesOf("forceReconnect").empty());
}

TEST_F(SessionConnectivityTest, RetryLoopBacksOffAfterEachFailedAttempt) {
  start();
  harness_->container().read(offlineRetryProvider);
  harness_->session().setSession(SessionState::degraded(ada()));
  const auto t0 = clock_.steadyNow();
  advance(70s);
  const auto& starts = connectivity_->queriedAt;  // each attempt rechecks the link first
  const auto ends = timesOf("offline, no refresh token");
  ASSERT_GE(ends.size(), 4u);
  auto nextStartAfter = [&](std::chrono::steady_clock::time_point end) {
    for (auto at : starts)
      if (at > end) return at;
    return std::chrono::steady_clock::time_point::max();
  };
  // The first attempt at once, not after 2 s. Its start, not its failure: the refused connection
  // takes real time, during which the fake clock goes on.
  EXPECT_LT(nextStartAfter(t0 - 1ms) - t0, 500ms);
  const std::chrono::seconds gaps[] = {4s, 8s, 16s, 16s};
  for (size_t i = 0; i < 4; ++i) {
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(nextStartAfter(ends[i]) - ends[i]);
    EXPECT_EQ(gap, std::chrono::milliseconds(gaps[i])) << "after attempt " << i;
  }
  // Back online: the loop stops.
  harness_->session().setSession(SessionState::online(ada()));
  const auto before = starts.size();
  advance(40s);
  EXPECT_EQ(starts.size(), before);
  EXPECT_EQ(harness_->container().read(offlineRetryProvider)->failures(), 0);
}

TEST_F(SessionConnectivityTest, StuckOfflineEscalatesOncePerPeriodThenEvery15s) {
  std::vector<std::string> events;
  setOfflineDebugSessionEventHook([&](const std::string& e) { events.push_back(e); });
  start();
  harness_->container().read(stuckOfflineEscalationProvider);
  harness_->session().setSession(SessionState::degraded(ada()));
  advance(119s);
  EXPECT_TRUE(events.empty());
  advance(2s);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], "stuck_offline_escalation after 120s (hasLink=true)");
  advance(31s);
  EXPECT_EQ(timesOf("forceReconnect").size(), 3u);  // at 120, 135 and 150 s
  EXPECT_EQ(events.size(), 1u);
  harness_->session().setSession(SessionState::online(ada()));
  advance(45s);
  EXPECT_EQ(timesOf("forceReconnect").size(), 3u);
  // A new stuck period writes a new line.
  harness_->session().setSession(SessionState::degraded(ada()));
  advance(121s);
  EXPECT_EQ(events.size(), 2u);
  setOfflineDebugSessionEventHook({});
}

class SessionRealtimeTest : public testsupport::WithDevServer<::testing::Test> {
 protected:
  // Signed in from stored tokens, online, socket up.
  std::unique_ptr<SessionHarness> signedIn(nlohmann::json* loginOut = nullptr) {
    g_setenv("VANTREL_SERVER_URL", server_->url().c_str(), TRUE);
    auto login = server_->login();
    platform::blockOn(store_.write("accessToken", login["accessToken"].get<std::string>()));
    platform::blockOn(store_.write("refreshToken", login["refreshToken"].get<std::string>()));
    platform::blockOn(store_.write("me", login["user"].dump()));
    auto h = std::make_unique<SessionHarness>(store_, dir_.path().string());
    EXPECT_TRUE(testsupport::pumpUntil([&] { return h->socket()->isConnected() && log_.mentions("tryGoOnline: online"); }));
    if (loginOut) *loginOut = login;
    return h;
  }
  testsupport::TempDir dir_;
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
  AppSecureStorage store_{std::make_unique<testsupport::NoKeyring>()};
  LogCapture log_;
};

TEST_F(SessionRealtimeTest, UserUpdatedReplacesOnlyTheSignedInProfile) {
  auto h = signedIn();
  server_->call("POST", "/api/dev/user-update", {{"email", "demo2@example.com"}, {"changes", {{"displayName", "Other"}}}});
  // The server sends in order: once a later marker push arrived, the other user's update was handled.
  bool marked = false;
  auto witness = h->socket()->events("test:marker").listen([&](const nlohmann::json&) { marked = true; });
  server_->call("POST", "/api/dev/push", {{"email", "demo1@example.com"}, {"event", "test:marker"}, {"payload", {{"n", 1}}}});
  ASSERT_TRUE(testsupport::pumpUntil([&] { return marked; })) << "the marker push never arrived";
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  const std::string name = h->state().me->displayName;
  EXPECT_NE(name, "Other");
  server_->call("POST", "/api/dev/user-update",
                {{"email", "demo1@example.com"}, {"changes", {{"displayName", "Ada Renamed"}}}});
  ASSERT_TRUE(testsupport::pumpUntil([&] { return h->state().me->displayName == "Ada Renamed"; }));
  ASSERT_TRUE(testsupport::pumpUntil([&] {
    const auto me = platform::blockOn(store_.read("me"));
    return me && nlohmann::json::parse(*me).value("displayName", "") == "Ada Renamed";
  })) << "the renamed profile was not cached";
  const auto cached = nlohmann::json::parse(*platform::blockOn(store_.read("me")));
  std::vector<std::string> keys;
  for (const auto& [k, v] : cached.items()) keys.push_back(k);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"avatarUrl", "displayName", "email", "id", "isActive", "isBot", "lastSeenAt",
                                            "role"}));
  EXPECT_EQ(cached["displayName"], "Ada Renamed");
  server_->call("POST", "/api/dev/user-update", {{"email", "demo1@example.com"}, {"changes", {{"displayName", name}}}});
}

// A huge name pushed by the server is cut before it reaches the state and the keyring.
TEST_F(SessionRealtimeTest, AHugeDisplayNameIsCutBeforeItIsStored) {
  auto h = signedIn();
  const std::string name = h->state().me->displayName;
  server_->call("POST", "/api/dev/user-update",
                {{"email", "demo1@example.com"}, {"changes", {{"displayName", std::string(600 * 1024, 'n')}}}});
  ASSERT_TRUE(testsupport::pumpUntil([&] { return h->state().me->displayName.size() == 256; }));
  ASSERT_TRUE(testsupport::pumpUntil([&] {
    const auto me = platform::blockOn(store_.read("me"));
    return me && nlohmann::json::parse(*me).value("displayName", "") == std::string(256, 'n');
  })) << "the cut profile was not cached";
  EXPECT_LT(platform::blockOn(store_.read("me"))->size(), 2048u);
  server_->call("POST", "/api/dev/user-update", {{"email", "demo1@example.com"}, {"changes", {{"displayName", name}}}});
}

TEST_F(SessionRealtimeTest, RefusedSocketTokenIsRefreshedOnceAndTheSocketComesBack) {
  nlohmann::json login;
  auto harness = signedIn(&login);
  auto& h = *harness;
  const std::string stale = login["accessToken"];
  server_->call("POST", "/api/dev/expire-tokens");
  server_->call("POST", "/api/dev/refresh-mode", {{"delayMs", 800}});
  h.socket()->connect(stale);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return log_.mentions("socket auth error"); }));
  h.socket()->connect(stale);  // a second refusal while the first recovery runs
  ASSERT_TRUE(testsupport::pumpUntil([&] { return log_.mentions("socket auth recovery: online"); }));
  EXPECT_TRUE(testsupport::pumpUntil([&] { return h.socket()->isConnected(); }));
  EXPECT_EQ(log_.count("socket auth error → refresh"), 1u);
  EXPECT_EQ(h.state().phase(), SessionPhase::online);
  EXPECT_EQ(h.container().read(mediaAuthEpochProvider), 1);
  server_->call("POST", "/api/dev/refresh-mode", nlohmann::json::object());
}


// The socket alone drops while the session stays online and every new handshake is refused:
// the first reconnect comes at once, and each failed one lengthens the wait by one step of the
// table (4, 8, 16, 16 s), on the fake clock against the devserver's socket.
class SocketOnlyDropTest : public SessionRealtimeTest {
 protected:
  void SetUp() override {
    SessionRealtimeTest::SetUp();
    clock_.setWallNow(std::chrono::system_clock::now());
  }
  void advance(std::chrono::milliseconds span) {
    ASSERT_TRUE(testsupport::advanceSettled(clock_, span)) << "a request did not get its answer";
  }
  platform::ScopedFakeClock clock_;
};

TEST_F(SocketOnlyDropTest, ReconnectsBackOffOneStepPerFailedAttempt) {
  auto h = signedIn();
  std::vector<std::chrono::steady_clock::time_point> connects;
  size_t refusals = 0;
  auto socket = h->socket();
  socket->setClientLabelSource([&] {
    connects.push_back(clock_.steadyNow());
    return std::string("test-client");
  });
  socket->onLog = [&](const std::string& line) {
    if (line.find("socket error: realtime closed for the test") != std::string::npos) ++refusals;
  };
  h->container().read(offlineRetryProvider);
  server_->call("POST", "/api/dev/socket-refusal", {{"message", "realtime closed for the test"}});
  server_->call("POST", "/api/dev/disconnect-sockets");
  ASSERT_TRUE(testsupport::pumpUntil([&] { return !socket->isConnected(); }));
  const auto dropped = clock_.steadyNow();
  // Each connect gets its refusal before the clock moves on, so the waits are the loop's alone.
  ASSERT_TRUE(testsupport::advanceSettled(clock_, 62s, [&] { return refusals == connects.size(); }))
      << "connect " << connects.size() << " was not refused";
  EXPECT_EQ(h->state().phase(), SessionPhase::online);
  ASSERT_GE(connects.size(), 5u);
  EXPECT_LT(connects[0] - dropped, 200ms) << "the first reconnect waited";
  const std::chrono::seconds gaps[] = {4s, 8s, 16s, 16s};
  for (size_t i = 0; i < 4; ++i) {
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(connects[i + 1] - connects[i]);
    EXPECT_NEAR(gap.count(), std::chrono::milliseconds(gaps[i]).count(), 100) << "after reconnect " << i;
  }
  // The handshakes are accepted again: the next attempt brings the socket back, and no further
  // reconnect follows.
  server_->call("POST", "/api/dev/socket-refusal", nlohmann::json::object());
  ASSERT_TRUE(testsupport::advanceSettled(
      clock_, 17s, [&] { return refusals + (socket->isConnected() ? 1 : 0) == connects.size(); },
      [&] { return socket->isConnected(); }));
  ASSERT_TRUE(socket->isConnected());
  const auto reconnected = connects.size();
  advance(30s);  // beyond two of the longest waits, inside the socket's ping time-out
  EXPECT_EQ(connects.size(), reconnected);
  EXPECT_TRUE(socket->isConnected());
  socket->setClientLabelSource({});
  socket->onLog = {};
}

}  // namespace
