// The session's start-up road on the fake clock: stored tokens with and without a cached
// profile, a server that is down, a client-update demand, the start-up limit, and a sign-out
// while /api/auth/me is on its way.
#include <gtest/gtest.h>

#include <algorithm>

#include <glib.h>

#include <nlohmann/json.hpp>

#include "application/core/local_db/local_db.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/api_provider.h"
#include "application/core/local_crypto/chat_local_crypto.h"
#include "application/core/local_crypto/sealing_key_source.h"
#include "platform/async/completer.h"
#include "application/core/session/client_cutoff.h"
#include "application/core/session/session_state.h"
#include "engine/keyring_prefetch.h"
#include "support/log_capture.h"
#include "platform/async/clock.h"
#include "support/devserver_fixture.h"
#include "support/memory_keyring.h"
#include "support/no_keyring.h"
#include "support/session_fixture.h"

using namespace vantrel;
using namespace std::chrono_literals;
using testsupport::SessionHarness;

namespace {

using testsupport::b64url;

// An access token of the JWT shape whose `exp` lies `ahead` after the clock's wall time.
std::string tokenExpiringIn(std::chrono::seconds ahead) {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(platform::clock().wallNow().time_since_epoch());
  return b64url(R"({"alg":"HS256"})") + "." + b64url(nlohmann::json{{"exp", (now + ahead).count()}}.dump()) + ".sig";
}

const char* kCachedMe = R"({"id":"u-cached","email":"ada@example.com","displayName":"Ada","role":"user"})";

class SessionStartTest : public ::testing::Test {
 protected:
  void SetUp() override { clock_.setWallNow(std::chrono::system_clock::now()); }
  void TearDown() override {
    if (HasFailure())
      for (const auto& l : log_.lines) std::fprintf(stderr, "log: %s\n", l.c_str());
    harness_.reset();
  }

  void storeTokens(const std::string& access, const std::string& refresh, const char* me) {
    platform::blockOn(store_.write("accessToken", access));
    platform::blockOn(store_.write("refreshToken", refresh));
    if (me) platform::blockOn(store_.write("me", me));
  }
  SessionHarness& start() {
    harness_ = std::make_unique<SessionHarness>(store_, dir_.path().string());
    harness_->container().read(clientCutoffProvider);
    testsupport::pumpFor(50ms);
    return *harness_;
  }
  // Moves the fake clock in small steps, letting real I/O finish in between.
  bool advanceUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
    for (auto spent = 0ms; spent <= limit; spent += 50ms) {
      testsupport::pumpFor(3ms);
      if (done()) return true;
      clock_.advance(50ms);
    }
    return done();
  }
  std::optional<std::string> stored(const std::string& key) { return platform::blockOn(store_.read(key)); }
  SessionPhase phase() { return harness_->state().phase(); }
  void useServer(const std::string& url) { g_setenv("VANTREL_SERVER_URL", url.c_str(), TRUE); }
  void useClosedPort() { useServer(refusing_.url()); }

  testsupport::RefusingLoopbackPort refusing_;

  platform::ScopedFakeClock clock_;
  testsupport::TempDir dir_;
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
  AppSecureStorage store_{std::make_unique<testsupport::NoKeyring>()};
  LogCapture log_;
  std::unique_ptr<SessionHarness> harness_;
};

TEST_F(SessionStartTest, ServerDownWithCachedProfileShowsHomeAtOnceThenDegrades) {
  useClosedPort();
  storeTokens(tokenExpiringIn(1h), "refresh-1", kCachedMe);
  start();
  ASSERT_TRUE(testsupport::pumpUntil([&] { return phase() != SessionPhase::starting; }));
  ASSERT_EQ(phase(), SessionPhase::online);  // before any wait on the server
  EXPECT_EQ(harness_->state().me->displayName, "Ada");
  ASSERT_TRUE(advanceUntil([&] { return phase() == SessionPhase::degraded; }));
  EXPECT_EQ(log_.count("tryGoOnline: /me failed"), 4u);
  EXPECT_EQ(harness_->state().me->id, "u-cached");
}

// The sealer, the tokens, the profile and the file are asked for at once. Here the sealer comes
// last: the file opens meanwhile, but the store must not serve a call before the sealer is
// attached, and the session must not turn ready before the store is open, so the first screen
// reads the stored rows, not an empty or unsealed store, for the account the tokens belong to.
TEST_F(SessionStartTest, TheFileOpensAheadOfTheSealerButTheSessionWaitsForBoth) {
  useClosedPort();
  storeTokens(tokenExpiringIn(1h), "refresh-1", kCachedMe);
  const std::string file = dir_.path().string() + "/vantrel.db";
  platform::Completer<std::shared_ptr<ChatLocalCrypto>> sealerArrives;
  auto sealerTask = std::make_shared<platform::Task<std::shared_ptr<ChatLocalCrypto>>>(sealerArrives.task());
  harness_ = std::make_unique<SessionHarness>(store_, dir_.path().string(), true,
                                              [sealerTask] { return std::move(*sealerTask); });
  auto db = harness_->container().read(localDbProvider);
  std::optional<bool> openWhenReady;
  auto watch = harness_->container().listen(sessionProvider, [&](const SessionState*, const SessionState& s) {
    if (s.ready() && !openWhenReady) openWhenReady = db->isOpen();
  });
  // WAL mode makes the shared-memory file once the file is open.
  ASSERT_TRUE(testsupport::pumpUntil([&] { return std::filesystem::exists(file + "-shm"); }));
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_FALSE(db->isOpen());
  EXPECT_EQ(phase(), SessionPhase::starting);

  sealerArrives.complete(ChatLocalCrypto::withKey(SessionHarness::sealingKey()));
  ASSERT_TRUE(testsupport::pumpUntil([&] { return phase() != SessionPhase::starting; }));
  EXPECT_EQ(phase(), SessionPhase::online);
  EXPECT_EQ(harness_->state().me->id, "u-cached");
  ASSERT_TRUE(openWhenReady.has_value());
  EXPECT_TRUE(*openWhenReady) << "the session turned ready before its store was open";
  const auto api = harness_->container().read(apiProvider);
  EXPECT_EQ(api->refreshToken(), "refresh-1");
}

TEST_F(SessionStartTest, ServerDownWithoutCachedProfileSignsOutAndKeepsTheTokens) {
  useClosedPort();
  storeTokens(tokenExpiringIn(1h), "refresh-1", nullptr);
  start();
  EXPECT_EQ(phase(), SessionPhase::starting);
  ASSERT_TRUE(advanceUntil([&] { return phase() == SessionPhase::signedOut; }));
  EXPECT_EQ(log_.count("tryGoOnline: /me failed"), 4u);
  EXPECT_TRUE(stored("accessToken").has_value());
  EXPECT_EQ(stored("refreshToken"), "refresh-1");
}

TEST_F(SessionStartTest, MalformedCachedProfileCountsAsNone) {
  useClosedPort();
  storeTokens(tokenExpiringIn(1h), "refresh-1", R"({"id": 7})");
  start();
  EXPECT_EQ(phase(), SessionPhase::starting);
  // The stored profile is read on the storage worker: its verdict may come after start().
  EXPECT_TRUE(testsupport::pumpUntil([&] { return log_.mentions("Could not restore cached session"); }));
  EXPECT_EQ(phase(), SessionPhase::starting);
  EXPECT_TRUE(advanceUntil([&] { return phase() == SessionPhase::signedOut; }));
}

class SessionStartServerTest : public testsupport::WithDevServer<SessionStartTest> {
 protected:
  void SetUp() override {
    SessionStartTest::SetUp();
    useServer(server_->url());
    auto login = server_->login();
    storeTokens(login["accessToken"], login["refreshToken"], nullptr);
    me_ = login["user"].dump();
  }
  void TearDown() override {
    server_->call("POST", "/api/dev/pause", {{"on", false}});
    server_->call("POST", "/api/dev/force-426", {{"on", false}});
    server_->call("POST", "/api/dev/delays", {{"responseMs", 0}});
    server_->call("POST", "/api/dev/raw-answers", {{"clear", true}});
    SessionStartTest::TearDown();
  }
  int meRequests() {
    int n = 0;
    const auto answer = server_->call("GET", "/api/dev/requests");
    for (const auto& r : answer["requests"]) n += r["path"] == "/api/auth/me";
    return n;
  }
  std::string me_;
};

TEST_F(SessionStartServerTest, ClientUpdateDemandRaisesTheCutoffWithoutFurtherAttempts) {
  platform::blockOn(store_.write("me", me_));
  server_->call("POST", "/api/dev/force-426", {{"on", true}, {"minClientVersion", "9.0.0"}});
  const int before = meRequests();
  start();
  // The answer ends going online; the socket, which the server still lets in, may make the
  // session healthy again right after, so the state is not what this checks.
  ASSERT_TRUE(testsupport::pumpUntil([&] { return log_.mentions("/me failed status=426"); }));
  clock_.advance(10s);
  ASSERT_TRUE(testsupport::pumpUntilIdle());  // a retry would have been started by the timers just fired
  EXPECT_EQ(meRequests() - before, 1);
  EXPECT_EQ(log_.count("tryGoOnline: /me failed status=426"), 1u);
  const auto& cutoff = harness_->container().read(clientCutoffProvider);
  EXPECT_TRUE(cutoff.active);
  EXPECT_EQ(cutoff.minVersion, "9.0.0");
}

// A 2xx answer without a user (a wrong shape, a portal's HTML page) is a failed attempt of going
// online: it is retried, and never leaves the cached profile showing as online.
TEST_F(SessionStartServerTest, MalformedMeAnswersAreRetriedAsFailedAttempts) {
  platform::blockOn(store_.write("me", me_));
  server_->call("POST", "/api/dev/raw-answers", {{"method", "GET"}, {"path", "/api/auth/me"}, {"body", R"({"user":42})"}});
  server_->call("POST", "/api/dev/raw-answers",
                {{"method", "GET"}, {"path", "/api/auth/me"}, {"contentType", "text/html"}, {"body", "<html>hi</html>"}});
  const int before = meRequests();
  start();
  ASSERT_TRUE(advanceUntil([&] { return log_.mentions("tryGoOnline: online"); }));
  EXPECT_EQ(log_.count("tryGoOnline: /me answer malformed"), 2u);
  EXPECT_EQ(meRequests() - before, 3);
  EXPECT_EQ(phase(), SessionPhase::online);
}

TEST_F(SessionStartServerTest, MeAnswersThatNeverHoldAUserEndDegraded) {
  platform::blockOn(store_.write("me", me_));
  server_->call("POST", "/api/dev/raw-answers",
                {{"method", "GET"}, {"path", "/api/auth/me"}, {"times", 4}, {"body", R"({"user":42})"}});
  start();
  ASSERT_TRUE(advanceUntil([&] { return phase() == SessionPhase::degraded; }));
  EXPECT_EQ(log_.count("tryGoOnline: /me answer malformed"), 4u);
  EXPECT_FALSE(log_.mentions("tryGoOnline: online"));
}

TEST_F(SessionStartServerTest, StartStillWaitingAfter12sSignsOutAndALateAnswerSignsIn) {
  server_->call("POST", "/api/dev/pause", {{"on", true}});
  start();
  clock_.advance(11900ms);
  ASSERT_TRUE(testsupport::pumpUntilIdle());  // what the timers due by now started has run
  EXPECT_EQ(phase(), SessionPhase::starting);
  clock_.advance(100ms);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return phase() == SessionPhase::signedOut; })) << "the 12 s limit passed unnoticed";
  EXPECT_TRUE(log_.mentions("Session init timed out"));
  server_->call("POST", "/api/dev/pause", {{"on", false}});
  EXPECT_TRUE(testsupport::pumpUntil([&] { return phase() == SessionPhase::online; }));
}

TEST_F(SessionStartServerTest, SignOutWhileMeIsOnItsWayStaysSignedOut) {
  platform::blockOn(store_.write("me", me_));
  server_->call("POST", "/api/dev/delays", {{"responseMs", 1500}});
  const int before = meRequests();
  start();
  ASSERT_TRUE(testsupport::pumpUntil([&] { return phase() == SessionPhase::online; }));  // from the cache
  // The server answers in arrival order: the sign-out must reach it after /me, or /me is
  // answered for an ended session (401) and never carries an answer to drop.
  ASSERT_TRUE(testsupport::pumpUntil([&] { return meRequests() > before; }));
  harness_->run(harness_->session().logout());
  EXPECT_EQ(phase(), SessionPhase::signedOut);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return log_.mentions("signed out meanwhile"); }));
  harness_->run(harness_->session().whenSignOutCleanupDone());
  ASSERT_TRUE(testsupport::pumpUntilIdle());  // the dropped answer's follow-ups have run
  EXPECT_EQ(phase(), SessionPhase::signedOut);
  EXPECT_EQ(stored("accessToken"), std::nullopt);
  EXPECT_EQ(stored("me"), std::nullopt);
  EXPECT_FALSE(harness_->socket()->isConnected());
}

// A restored sign-in goes online once the main loop has drawn home. A sign-out before that
// must leave the socket closed and the server unasked.
TEST_F(SessionStartServerTest, ASignOutBeforeHomeWasDrawnNeitherConnectsNorAsksTheServer) {
  platform::blockOn(store_.write("me", me_));
  const int before = meRequests();
  harness_ = std::make_unique<SessionHarness>(store_, dir_.path().string());
  ASSERT_TRUE(testsupport::pumpUntil([&] { return phase() != SessionPhase::starting; }));
  ASSERT_EQ(phase(), SessionPhase::online);  // from the cache
  harness_->run(harness_->session().logout());
  harness_->run(harness_->session().whenSignOutCleanupDone());
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_EQ(phase(), SessionPhase::signedOut);
  EXPECT_FALSE(harness_->socket()->isConnected());
  EXPECT_EQ(meRequests(), before);
}

TEST_F(SessionStartServerTest, SignOutCleanupDoesNotWaitForAServerThatNeverAnswers) {
  platform::blockOn(store_.write("me", me_));
  start();
  ASSERT_TRUE(testsupport::pumpUntil([&] { return log_.mentions("tryGoOnline: online"); }));
  server_->call("POST", "/api/dev/pause", {{"on", true}});
  harness_->run(harness_->session().logout());
  EXPECT_EQ(phase(), SessionPhase::signedOut);
  auto cleanup = harness_->session().whenSignOutCleanupDone();
  // The paused server never answers: only the fake clock's limit can end the cleanup.
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_FALSE(cleanup.isDone());  // POST /api/auth/logout is held
  ASSERT_TRUE(advanceUntil([&] { return cleanup.isDone(); }, 11s));
  EXPECT_TRUE(log_.mentions("POST /api/auth/logout timed out"));
  EXPECT_EQ(stored("accessToken"), std::nullopt);
  EXPECT_EQ(stored("refreshToken"), std::nullopt);
}

}  // namespace

namespace {

// Records the keys the store asks the keyring for.
class RecordingKeyring : public testsupport::MemoryKeyring {
 public:
  platform::Task<std::optional<std::string>> lookup(std::string key) override {
    read.push_back(key);
    return MemoryKeyring::lookup(std::move(key));
  }
  std::vector<std::string> read;
};

}  // namespace

// The runner looks up engine::kStartupKeyringKeys while the library loads: every read the start
// makes before its first page (the sign-in screen, or home from a stored sign-in) must be among
// them, or that page waits for a keyring round trip of its own again.
TEST(SessionStartKeyringReads, EveryReadBeforeTheFirstPageIsAnEarlyLookupEntry) {
  testsupport::RefusingLoopbackPort refusing;
  g_setenv("VANTREL_SERVER_URL", refusing.url().c_str(), TRUE);
  for (const bool signedIn : {false, true}) {
    SCOPED_TRACE(signedIn ? "a stored sign-in" : "no stored sign-in");
    testsupport::TempDir dir;
    testsupport::ScopedTestPrefs prefs{dir.path()};
    RecordingKeyring earlier;
    {
      // An earlier run: the sealing key, and the sign-in if there is one.
      AppSecureStorage store{std::make_unique<RecordingKeyring>()};
      auto keys = makeSecureStorageKeySource(&store);
      platform::blockOn(ChatLocalCrypto::load(*keys));
      if (signedIn) {
        platform::blockOn(store.write("accessToken", "a.b.c"));
        platform::blockOn(store.write("refreshToken", "r-1"));
        platform::blockOn(store.write("me", kCachedMe));
      }
      auto all = platform::blockOn(store.readAll());
      for (const auto& [k, v] : all) platform::blockOn(earlier.store(k, v));
    }
    auto next = std::make_unique<RecordingKeyring>(earlier);
    auto* keyring = next.get();
    AppSecureStorage store{std::move(next)};
    auto keys = makeSecureStorageKeySource(&store);
    SessionHarness harness(store, dir.path().string(), true, [keys] { return ChatLocalCrypto::load(*keys); });
    ASSERT_TRUE(harness.waitReady());
    EXPECT_EQ(harness.state().loggedIn(), signedIn);
    ASSERT_FALSE(keyring->read.empty());
    for (const auto& key : keyring->read)
      EXPECT_NE(std::find(engine::kStartupKeyringKeys.begin(), engine::kStartupKeyringKeys.end(), key),
                engine::kStartupKeyringKeys.end())
          << key;
  }
}
