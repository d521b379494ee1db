// Sign-in, second factor, restore, refresh and sign-out against the development server, with the
// tokens in the real keyring.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/transport/api_client.h"
#include "application/core/transport/api_provider.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/data/users_notifier.h"
#include "application/core/local_db/local_db.h"
#include "application/core/session/session_state.h"
#include "platform/async/async.h"
#include "support/devserver_fixture.h"
#include "support/session_fixture.h"
#include "support/test_keyring.h"

using namespace vantrel;
using testsupport::SessionHarness;

namespace {

class SessionServerTest : public testsupport::KeyringFixture {
 protected:
  void SetUp() override {
    KeyringFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    store_ = fresh();
    prefs_ = std::make_unique<testsupport::ScopedTestPrefs>(dir_.path());
  }
  void TearDown() override {
    // A keyring write the last session started (the profile /api/auth/me answered) finishes
    // before its store goes away: a read queues behind every earlier operation.
    if (store_) platform::blockOn(store_->read("me"), std::chrono::seconds(30));
    KeyringFixture::TearDown();
  }
  void useServer(testsupport::DevServer& server) { g_setenv("VANTREL_SERVER_URL", server.url().c_str(), TRUE); }
  std::unique_ptr<AppSecureStorage> fresh() { return std::make_unique<AppSecureStorage>(makeLibsecretBackend(schema_)); }
  std::unique_ptr<SessionHarness> harness() {
    auto h = std::make_unique<SessionHarness>(*store_, dir_.path().string());
    EXPECT_TRUE(h->waitReady());
    return h;
  }
  // What a later run of the app finds in the keyring (a store with an empty mirror).
  std::optional<std::string> stored(const std::string& key) {
    auto later = fresh();
    return platform::blockOn(later->read(key), std::chrono::seconds(30));
  }

  testsupport::TempDir dir_;
  std::unique_ptr<AppSecureStorage> store_;
  std::unique_ptr<testsupport::ScopedTestPrefs> prefs_;
};

// Account-owned state as a feature would keep it: session-scoped, with a hook and a late reply.
std::vector<std::string> gAccountLog;
class AccountNotesNotifier : public platform::state::Notifier<std::vector<std::string>> {
 public:
  std::vector<std::string> build() override {
    ref().onDispose([] { gAccountLog.push_back("notes disposed"); });
    return {};
  }
  void add(std::string note) { update([&](auto v) { v.push_back(std::move(note)); return v; }); }
  platform::Task<void> addLater(platform::Task<std::string> note) {
    auto got = co_await platform::guarded(*this, std::move(note));
    gAccountLog.push_back("late note ran");
    add(std::move(got));
  }
};
const platform::state::NotifierProvider<AccountNotesNotifier> accountNotesProvider(
    {.name = "accountNotes", .scope = platform::state::Scope::session});

class SeededServerTest : public testsupport::WithDevServer<SessionServerTest> {
 protected:
  void SetUp() override {
    SessionServerTest::SetUp();
    if (IsSkipped()) return;
    useServer(*server_);
    server_->call("POST", "/api/dev/mfa", {{"email", "demo1@example.com"}, {"on", false}});
  }
};

TEST_F(SessionServerTest, FirstAdminSetupSignsInAndStoresTheTokens) {
  testsupport::DevServer empty;
  empty.start({{"DEVSERVER_SEED", "0"}});
  useServer(empty);
  auto h = harness();
  EXPECT_EQ(h->state().phase(), SessionPhase::signedOut);
  EXPECT_TRUE(h->run(h->session().checkNeedsSetup()));
  h->run(h->session().registerFirstAdmin("founder@example.com", "long-enough-pw", "Founder"));
  ASSERT_EQ(h->state().phase(), SessionPhase::online);
  EXPECT_EQ(h->state().me->email, "founder@example.com");
  EXPECT_EQ(h->state().me->role, "admin");
  EXPECT_FALSE(h->run(h->session().checkNeedsSetup()));
  EXPECT_EQ(stored("accessToken"), h->container().read(apiProvider)->accessToken());
  EXPECT_TRUE(stored("refreshToken").has_value());
  EXPECT_TRUE(stored("sessionId").has_value());
  EXPECT_TRUE(testsupport::pumpUntil([&] { return h->socket()->isConnected(); }));
  // A refused second registration leaves the session as it was.
  EXPECT_THROW(h->run(h->session().registerFirstAdmin("other@example.com", "long-enough-pw", "Other")), ApiException);
  EXPECT_EQ(h->state().me->email, "founder@example.com");
}

TEST_F(SeededServerTest, SignInWithAndWithoutTheSecondFactor) {
  struct Case {
    bool secondFactor;
    const char* typed;
  } cases[] = {{false, nullptr}, {true, " 123456 "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.secondFactor ? "second factor" : "password only");
    if (c.secondFactor)
      server_->call("POST", "/api/dev/mfa", {{"email", "demo1@example.com"}, {"code", "123456"}});
    auto h = harness();
    ASSERT_EQ(h->state().phase(), SessionPhase::signedOut);
    auto challenge = h->run(h->session().login("demo1@example.com", "vantrel-demo"));
    ASSERT_EQ(challenge.has_value(), c.secondFactor);
    if (challenge) {
      // A challenge stores nothing and changes nothing.
      EXPECT_EQ(h->state().phase(), SessionPhase::signedOut);
      EXPECT_FALSE(challenge->expiresAt.empty());
      EXPECT_THROW(h->run(h->session().verifyMfa(*challenge, "000000", "demo1@example.com", "vantrel-demo")),
                   ApiException);
      EXPECT_EQ(h->state().phase(), SessionPhase::signedOut);
      h->run(h->session().verifyMfa(*challenge, c.typed, "demo1@example.com", "vantrel-demo"));
    }
    ASSERT_EQ(h->state().phase(), SessionPhase::online);
    EXPECT_EQ(h->state().me->email, "demo1@example.com");
    EXPECT_EQ(stored("accessToken"), h->container().read(apiProvider)->accessToken());
    // The realtime socket authenticates with the new access token.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return h->socket()->isConnected(); }));
    h->run(h->session().logout());
    h->run(h->session().whenSignOutCleanupDone());
  }
  auto h = harness();
  EXPECT_THROW(h->run(h->session().login("demo1@example.com", "wrong")), ApiException);
  EXPECT_EQ(h->state().phase(), SessionPhase::signedOut);
}

TEST_F(SeededServerTest, StoredSignInIsRestoredAtTheNextStart) {
  {
    auto h = harness();
    h->run(h->session().login("demo2@example.com", "vantrel-demo"));
  }
  auto next = harness();
  ASSERT_EQ(next->state().phase(), SessionPhase::online);
  EXPECT_EQ(next->state().me->email, "demo2@example.com");
  EXPECT_TRUE(testsupport::pumpUntil([&] { return next->socket()->isConnected(); }));
}

TEST_F(SeededServerTest, ExpiredAccessTokenIsRefreshedAndStored) {
  std::string before;
  {
    auto h = harness();
    h->run(h->session().login("demo1@example.com", "vantrel-demo"));
    before = *stored("accessToken");
  }
  server_->call("POST", "/api/dev/expire-tokens");
  auto h = harness();  // Home from the cached profile, then /me: 401, refresh, /me again
  ASSERT_TRUE(testsupport::pumpUntil([&] {
    return h->container().read(mediaAuthEpochProvider) == 1 && h->socket()->isConnected();
  }));
  EXPECT_EQ(h->state().phase(), SessionPhase::online);
  EXPECT_NE(stored("accessToken"), before);
  EXPECT_EQ(stored("accessToken"), h->container().read(apiProvider)->accessToken());
}

// Two instances on one keyring: the second rotates the refresh token and stores the new one, so
// the first one's token is spent. Its refused refresh reads the keyring again and goes on with
// the newer token instead of signing both out.
TEST_F(SeededServerTest, TwoInstancesOnOneKeyringDoNotSignEachOtherOut) {
  auto first = harness();
  first->run(first->session().login("demo1@example.com", "vantrel-demo"));
  auto otherStore = fresh();
  testsupport::TempDir otherDir;
  SessionHarness second(*otherStore, otherDir.path().string());
  ASSERT_TRUE(second.waitReady());
  ASSERT_EQ(second.state().phase(), SessionPhase::online);
  auto secondApi = second.container().read(apiProvider);
  ASSERT_EQ(second.run(secondApi->tryRefresh()), RefreshOutcome::success);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return stored("refreshToken") == secondApi->refreshToken(); }));

  auto firstApi = first->container().read(apiProvider);
  ASSERT_NE(firstApi->refreshToken(), secondApi->refreshToken());
  EXPECT_EQ(first->run(firstApi->tryRefresh()), RefreshOutcome::success);
  EXPECT_EQ(first->state().phase(), SessionPhase::online);
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_TRUE(stored("refreshToken").has_value()) << "the shared credentials were deleted";
  EXPECT_EQ(stored("refreshToken"), firstApi->refreshToken());
  // The first rotated it again and stored it: the second does the same in its turn.
  EXPECT_EQ(second.run(secondApi->tryRefresh()), RefreshOutcome::success);
  EXPECT_EQ(second.state().phase(), SessionPhase::online);
}

TEST_F(SeededServerTest, RevokedSessionSignsOutAndForgetsTheTokens) {
  {
    auto h = harness();
    h->run(h->session().login("demo1@example.com", "vantrel-demo"));
    server_->call("DELETE", "/api/auth/sessions", nullptr, *h->container().read(apiProvider)->accessToken());
  }
  auto h = harness();
  ASSERT_TRUE(testsupport::pumpUntil([&] { return h->state().phase() == SessionPhase::signedOut; }));
  h->run(h->session().whenSignOutCleanupDone());
  EXPECT_EQ(stored("accessToken"), std::nullopt);
  EXPECT_EQ(stored("refreshToken"), std::nullopt);
  EXPECT_EQ(stored("me"), std::nullopt);
}

TEST_F(SeededServerTest, SignOutEndsTheServerSessionAndEmptiesTheLocalStore) {
  auto h = harness();
  h->run(h->session().login("demo1@example.com", "vantrel-demo"));
  const std::string token = *h->container().read(apiProvider)->accessToken();
  auto db = h->container().read(localDbProvider);
  h->run(db->saveSnapshot("users", {nlohmann::json{{"id", "u1"}}}));
  h->run(h->session().logout());
  EXPECT_EQ(h->state().phase(), SessionPhase::signedOut);  // at once
  h->run(h->session().whenSignOutCleanupDone());
  EXPECT_EQ(stored("accessToken"), std::nullopt);
  EXPECT_EQ(h->run(db->loadSnapshot("users")), std::nullopt);
  EXPECT_FALSE(h->container().read(apiProvider)->accessToken().has_value());
  EXPECT_ANY_THROW(server_->call("GET", "/api/auth/me", nullptr, token));
}

TEST_F(SeededServerTest, SignInRightAfterSignOutKeepsItsTokens) {
  auto h = harness();
  h->run(h->session().login("demo1@example.com", "vantrel-demo"));
  h->run(h->session().logout());
  // The clean-up of the sign-out is still running while the next sign-in answers.
  h->run(h->session().login("demo2@example.com", "vantrel-demo"));
  h->run(h->session().whenSignOutCleanupDone());
  ASSERT_EQ(h->state().phase(), SessionPhase::online);
  EXPECT_EQ(h->state().me->email, "demo2@example.com");
  const auto token = h->container().read(apiProvider)->accessToken();
  ASSERT_TRUE(token.has_value());
  EXPECT_EQ(stored("accessToken"), token);
  EXPECT_EQ(server_->call("GET", "/api/auth/me", nullptr, *token)["user"]["email"], "demo2@example.com");
}

}  // namespace

TEST_F(SeededServerTest, AccountStateLivesInTheSessionScopeAndEndsWithTheSignOut) {
  gAccountLog.clear();
  auto h = harness();
  auto& root = h->container();
  EXPECT_EQ(&sessionScope(root), &root);  // nobody signed in
  h->run(h->session().login("demo1@example.com", "vantrel-demo"));
  auto& scope = sessionScope(root);
  ASSERT_NE(&scope, &root);
  EXPECT_EQ(&root.holderOf(usersProvider), &scope);
  platform::state::notifierOf(root, accountNotesProvider).add("demo1's note");
  EXPECT_EQ(scope.read(accountNotesProvider), std::vector<std::string>{"demo1's note"});
  platform::Completer<std::string> reply;
  auto late = platform::state::notifierOf(root, accountNotesProvider).addLater(reply.task());

  h->run(h->session().logout());
  EXPECT_EQ(&sessionScope(root), &root);
  EXPECT_EQ(gAccountLog, std::vector<std::string>{"notes disposed"});
  reply.complete("after sign-out");
  EXPECT_THROW(h->run(std::move(late)), platform::OwnerGone);
  h->run(h->session().whenSignOutCleanupDone());

  h->run(h->session().login("demo2@example.com", "vantrel-demo"));
  EXPECT_NE(&sessionScope(root), &root);
  EXPECT_TRUE(root.read(accountNotesProvider).empty());
  EXPECT_EQ(gAccountLog, std::vector<std::string>{"notes disposed"});
}
