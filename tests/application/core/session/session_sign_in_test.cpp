// Sign-in, second factor, restore, refresh and sign-out against the development server, with the
// tokens in the real keyring.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/chat/chat_controller.h"
#include "application/core/chat/outbox_service.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/local_db/sqlite_database.h"
#include "application/core/session/notify_handoff.h"
#include "application/core/session/offline_state.h"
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

// The sign-out ends this device's session on the server with the tokens it was made with: also
// when a refresh answered after it has cleared the client's tokens before the logout call, and
// when the access token expired meanwhile (the app sat idle; the refresh token buys a fresh
// bearer for the call). When the server refuses that too, the session stays but the sign-out
// here still completes.
TEST_F(SeededServerTest, SignOutEndsThisDevicesServerSessionAlsoWithAnExpiredAccessToken) {
  struct Case {
    const char* name;
    bool expire;
    bool refreshMeanwhile;
    std::optional<int> refreshRefusal;
    bool ended;
  } cases[] = {
      {"a fresh access token", false, false, std::nullopt, true},
      {"a refresh answered during the sign-out", false, true, std::nullopt, true},
      {"an expired access token", true, false, std::nullopt, true},
      {"an expired access token and a refused refresh", true, false, 500, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto h = harness();
    h->run(h->session().login("demo1@example.com", "vantrel-demo"));
    const auto sessionId = stored("sessionId");
    ASSERT_TRUE(sessionId.has_value());
    if (c.expire) server_->call("POST", "/api/dev/expire-tokens");
    if (c.refreshRefusal) server_->call("POST", "/api/dev/refresh-mode", {{"status", *c.refreshRefusal}});
    if (c.refreshMeanwhile) {
      // In the clean-up's first step, before the logout call.
      setNotificationUnregisterStep([api = h->container().read(apiProvider)]() -> platform::Task<void> {
        auto refresh = api->tryRefresh();
        const RefreshOutcome outcome = co_await std::move(refresh);
        EXPECT_EQ(outcome, RefreshOutcome::success);
      });
    }
    h->run(h->session().logout());
    h->run(h->session().whenSignOutCleanupDone());
    setNotificationUnregisterStep(nullptr);
    server_->call("POST", "/api/dev/refresh-mode", nlohmann::json::object());
    EXPECT_EQ(h->state().phase(), SessionPhase::signedOut);
    EXPECT_EQ(stored("accessToken"), std::nullopt);
    EXPECT_EQ(stored("refreshToken"), std::nullopt);
    EXPECT_FALSE(h->container().read(apiProvider)->accessToken().has_value());
    // The account's sessions as the server lists them to another device.
    const std::string other = server_->login()["accessToken"];
    const nlohmann::json sessions = server_->call("GET", "/api/auth/sessions", nullptr, other)["sessions"];
    bool listed = false;
    for (const auto& s : sessions) listed = listed || s["id"] == *sessionId;
    EXPECT_EQ(listed, !c.ended);
  }
}

// A watcher stop that fails (as a service manager that refuses may make it) still lets the
// sign-out remove the tokens.
TEST_F(SeededServerTest, SignOutDeletesTheTokensWhenTheWatcherStopFails) {
  setBackgroundNotifyLogoutStep([]() -> platform::Task<void> {
    throw std::runtime_error("systemctl refused");
    co_return;
  });
  auto h = harness();
  h->run(h->session().login("demo1@example.com", "vantrel-demo"));
  ASSERT_TRUE(stored("refreshToken").has_value());
  h->run(h->session().logout());
  h->run(h->session().whenSignOutCleanupDone());
  setBackgroundNotifyLogoutStep(nullptr);
  EXPECT_EQ(stored("accessToken"), std::nullopt);
  EXPECT_EQ(stored("refreshToken"), std::nullopt);
  EXPECT_EQ(stored("sessionId"), std::nullopt);
}

// The server came back without its sessions: the refused refresh signs the account out, and its
// unsent message waits (sealed, as stored) for that account's next sign-in on this device. Another
// account signing in meanwhile neither sees nor sends it; the same account's sign-in sends it once.
TEST_F(SeededServerTest, AForcedSignOutKeepsTheUnsentMessageForTheSameAccountOnly) {
  auto h = harness();
  auto& c = h->container();
  // As the start-up keeps them: the outbox follows the socket, the retry loop the lost link.
  auto outboxKept = c.listen(outboxServiceProvider, [](const auto*, const auto&) {});
  auto retryKept = c.listen(offlineRetryProvider, [](const auto*, const auto&) {});
  h->run(h->session().login("demo1@example.com", "vantrel-demo"));
  ASSERT_TRUE(testsupport::pumpUntil([&] { return h->socket()->isConnected(); }));
  const std::string token = *c.read(apiProvider)->accessToken();
  std::string peer;
  const nlohmann::json users = server_->call("GET", "/api/users", nullptr, token);
  for (const auto& u : users["users"])
    if (u["email"] == "demo2@example.com") peer = u["id"];
  const std::string conv =
      server_->call("POST", "/api/conversations/group", {{"name", "held"}, {"memberIds", {peer}}}, token)["conversation"]["id"];
  h->run(platform::state::notifierOf(c, conversationsProvider).refreshList());
  ASSERT_TRUE(testsupport::pumpUntil([&] { return c.read(conversationByIdProvider(conv)).has_value(); }));
  auto serverCount = [&](const std::string& text) {
    int n = 0;
    const nlohmann::json all = server_->call("GET", "/api/dev/chat/messages/" + conv);
    for (const auto& m : all["messages"]) n += m["text"].is_string() && m["text"] == text;
    return n;
  };

  // The send fails both ways and is queued.
  const std::string text = "written before the server lost its sessions";
  server_->call("POST", "/api/dev/chat/socket-faults", {{"clear", true}, {"event", "message:send"}, {"modes", {"error"}}});
  server_->call("POST", "/api/dev/chat/http-faults",
                {{"clear", true}, {"method", "POST"}, {"path", "/api/conversations/*/messages"}, {"statuses", {400}}});
  auto& chat = platform::state::notifierOf(c, chatProvider(conv));
  EXPECT_FALSE(h->run(chat.send({{"text", text}}, true)));
  server_->call("POST", "/api/dev/chat/reset-faults");
  auto db = c.read(localDbProvider);
  ASSERT_EQ(h->run(db->outboxCount()), 1);

  server_->call("POST", "/api/dev/drop-sessions");
  ASSERT_TRUE(testsupport::pumpUntil([&] { return h->state().phase() == SessionPhase::signedOut; }, std::chrono::seconds(40)));
  h->run(h->session().whenSignOutCleanupDone());
  EXPECT_EQ(stored("refreshToken"), std::nullopt);
  EXPECT_EQ(h->run(db->outboxCount()), 0);
  {
    // Held as it was stored: sealed.
    SqliteDatabase file(db->path(), SqliteDatabase::Mode::ReadOnly);
    auto st = file.prepareUncached("SELECT payloadJson FROM held_outbox");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0).rfind("vnxenc1:", 0), 0u);
    EXPECT_EQ(st.text(0).find(text), std::string::npos);
    EXPECT_FALSE(st.step());
  }

  // Another account on this device: nothing of demo1's to see or send; its own sign-out (the
  // user's) leaves demo1's message held.
  h->run(h->session().login("demo2@example.com", "vantrel-demo"));
  ASSERT_TRUE(testsupport::pumpUntil([&] { return h->socket()->isConnected(); }));
  ASSERT_TRUE(testsupport::pumpUntil([&] { return !c.read(outboxServiceProvider)->flushing(); }));
  h->run(c.read(outboxServiceProvider)->flush());
  EXPECT_EQ(h->run(db->outboxCount()), 0);
  EXPECT_TRUE(h->run(db->loadOutbox()).empty());
  EXPECT_EQ(serverCount(text), 0);
  h->run(h->session().logout());
  h->run(h->session().whenSignOutCleanupDone());

  h->run(h->session().login("demo1@example.com", "vantrel-demo"));
  ASSERT_TRUE(testsupport::pumpUntil([&] { return serverCount(text) == 1; }, std::chrono::seconds(30)));
  ASSERT_TRUE(testsupport::pumpUntil([&] { return h->run(db->outboxCount()) == 0; }));
  h->run(c.read(outboxServiceProvider)->flush());
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_EQ(serverCount(text), 1);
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

// The signed-in account's scope, or the root while nobody is signed in.
static platform::state::ProviderContainer& sessionScope(platform::state::ProviderContainer& root) {
  auto* scope = root.currentScope();
  return scope ? *scope : root;
}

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
