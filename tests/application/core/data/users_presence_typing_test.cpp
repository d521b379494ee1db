// Users, presence, connections and typing against the development server's pushes.
#include "application/core/data/connections_notifier.h"
#include "application/core/data/typing_notifier.h"
#include "application/core/data/users_notifier.h"
#include "application/core/shell/home_first_frame.h"
#include "support/fake_clock_steps.h"
#include "support/shared_state_fixture.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::pumpFor;
using testsupport::pumpUntil;
using vantrel::AppUser;

namespace {

class UsersStateTest : public testsupport::SharedStateTest {
 protected:
  std::optional<AppUser> user(const std::string& id) {
    return vantrel::lookupAppUser(container_->read(vantrel::usersProvider).valueOrNull(), id);
  }
  // Signed in as demo1 with `user` as the stored list, and an API client whose server cannot be
  // reached: the background refresh fails and keeps the stored list.
  std::shared_ptr<vantrel::ApiClient> storedUserWithoutServer(const json& user) {
    signIn("demo1@example.com", false);
    platform::blockOn(db_->init());
    platform::blockOn(db_->saveSnapshot("users", {user}));
    auto api = vantrel::ApiClient::create();
    g_setenv("VANTREL_SERVER_URL", "http://127.0.0.1:9", TRUE);
    api->configure(token_, std::nullopt);
    g_setenv("VANTREL_SERVER_URL", server_->url().c_str(), TRUE);
    return api;
  }
  vantrel::ConnectionsNotifier& connections() {
    return platform::state::notifierOf(*container_, vantrel::connectionsProvider);
  }
  // Makes demo1 and demo2 connected (idempotent across tests of the suite).
  void connectAccounts(const std::string& otherId, const std::string& otherToken) {
    if (connections().isConnectedWith(otherId)) return;
    platform::blockOn(connections().requestConnection(otherId));
    const auto list = server_->call("GET", "/api/connections", nullptr, otherToken);
    for (const auto& c : list["connections"])
      if (c["status"] == "pending")
        server_->call("POST", "/api/connections/" + c["id"].get<std::string>() + "/accept", nullptr, otherToken);
    ASSERT_TRUE(pumpUntil([&] { return connections().isConnectedWith(otherId); }));
  }
};

TEST_F(UsersStateTest, SnapshotUsersShowOfflineUntilTheServerAnswers) {
  auto api = storedUserWithoutServer(
      {{"id", "u_snap"}, {"email", "s@example.com"}, {"online", true}, {"lastSeenAt", "2024-01-01T10:00:00Z"}});
  vantrel::setInput(*container_, vantrel::apiClientInputProvider, api);
  ASSERT_TRUE(waitForValue(vantrel::usersProvider).hasData());
  ASSERT_TRUE(testsupport::settleRealWork());  // the background refresh fails and keeps the snapshot
  auto u = user("u_snap");
  ASSERT_TRUE(u.has_value());
  EXPECT_FALSE(u->online);
  EXPECT_FALSE(u->lastSeenAt.has_value());
}

// On a restored start home's first frame shows the people strip's placeholder: the stored list
// is read (and parsed, and the strip rebound) only once that frame ends the hold.
TEST_F(UsersStateTest, TheStoredListWaitsForHomesFirstFrame) {
  auto api = storedUserWithoutServer({{"id", "u_held"}, {"email", "h@example.com"}});
  vantrel::setHomeFirstFrameHost(true);
  vantrel::holdUntilHomeFirstFrame();
  vantrel::setInput(*container_, vantrel::apiClientInputProvider, api);
  container_->read(vantrel::usersProvider);
  // Whatever the database's worker and the main loop had to do meanwhile is done.
  platform::blockOn(db_->loadSnapshot("users"));
  pumpFor(100ms);
  EXPECT_TRUE(container_->read(vantrel::usersProvider).isLoading());
  vantrel::endHomeFirstFrameHold();
  vantrel::setHomeFirstFrameHost(false);
  ASSERT_TRUE(waitForValue(vantrel::usersProvider).hasData());
  EXPECT_TRUE(user("u_held").has_value());
  ASSERT_TRUE(testsupport::settleRealWork());
}

// As for the conversation list: a users refresh answered after the sign-out's clear stores nothing.
TEST_F(UsersStateTest, ARefreshAnsweredAfterTheSignOutClearStoresNothing) {
  signIn("demo1@example.com", false);
  platform::blockOn(db_->init());
  ASSERT_TRUE(waitForValue(vantrel::usersProvider).hasData());
  ASSERT_TRUE(pumpUntil([&] { return platform::blockOn(db_->loadSnapshot("users")).has_value(); }));
  auto fetches = [&] {
    int n = 0;
    const auto log = server_->call("GET", "/api/dev/requests");
    for (const auto& r : log["requests"])
      n += r["method"] == "GET" && r["path"] == "/api/users";
    return n;
  };
  const int before = fetches();
  server_->call("POST", "/api/dev/pause", {{"on", true}});
  auto refresh = platform::state::notifierOf(*container_, vantrel::usersProvider).refreshUsers();
  ASSERT_TRUE(pumpUntil([&] { return fetches() > before; }));
  platform::blockOn(db_->clear());
  server_->call("POST", "/api/dev/pause", {{"on", false}});
  platform::blockOn(std::move(refresh));
  EXPECT_EQ(platform::blockOn(db_->loadSnapshot("users")), std::nullopt);
}

TEST_F(UsersStateTest, PresencePushesFollowVisibility) {
  signIn();
  const std::string otherId = userIdOf("demo2@example.com", token_);
  const std::string strangerId = userIdOf("demo4@example.com", token_);  // declined Demo One's request
  ASSERT_TRUE(waitForValue(vantrel::usersProvider).hasData());
  ASSERT_TRUE(waitForValue(vantrel::connectionsProvider).hasValue());
  EXPECT_FALSE(container_->read(vantrel::showPresenceToUserProvider(strangerId)));
  EXPECT_TRUE(container_->read(vantrel::showPresenceToUserProvider(meId_)));  // one's own record
  EXPECT_FALSE(container_->read(vantrel::showPresenceToUserProvider("u_missing")));

  // Not connected: the peer's presence stays masked.
  push("presence:update", {{"userId", strangerId}, {"online", true}});
  ASSERT_TRUE(pumpUntilDelivered());
  EXPECT_FALSE(user(strangerId)->online);

  // Connected: the server's presence pushes of the peer's socket show through.
  connectOther();
  connectAccounts(otherId, otherToken_);
  auto link = platform::blockOn(connections().linkStateWith(otherId));
  EXPECT_TRUE(link.connected);
  other_->disconnect();
  pumpFor(200ms);
  other_->connect(otherToken_);
  ASSERT_TRUE(pumpUntil([&] { return user(otherId)->online; }));
  other_->disconnect();
  ASSERT_TRUE(pumpUntil([&] { return !user(otherId)->online; }));
  EXPECT_TRUE(user(otherId)->lastSeenAt.has_value());

  // Ids not listed, or empty, change nothing.
  push("presence:update", {{"userId", ""}, {"online", true}});
  push("presence:update", {{"userId", "u_missing"}, {"online", true}});
  ASSERT_TRUE(pumpUntilDelivered());
  EXPECT_FALSE(user("u_missing").has_value());
}

TEST_F(UsersStateTest, UserUpdatesMergeAndWithoutOnlineRefreshOnce) {
  signIn();
  const std::string otherId = userIdOf("demo2@example.com", token_);
  ASSERT_TRUE(waitForValue(vantrel::usersProvider).hasData());
  server_->call("POST", "/api/dev/reset-log");
  platform::ScopedFakeClock clock;
  server_->call("POST", "/api/dev/user-update",
                {{"email", "demo2@example.com"}, {"changes", {{"displayName", "Second Demo"}}}, {"omitOnline", true}});
  ASSERT_TRUE(pumpUntil([&] { return user(otherId)->displayName == "Second Demo"; }));
  server_->call("POST", "/api/dev/user-update",
                {{"email", "demo2@example.com"}, {"changes", {{"displayName", "Demo Two"}}}, {"omitOnline", true}});
  ASSERT_TRUE(pumpUntil([&] { return user(otherId)->displayName == "Demo Two"; }));
  ASSERT_TRUE(testsupport::advanceSettled(clock, vantrel::UsersNotifier::kPresenceRefreshDelay + 400ms));
  int userFetches = 0;
  const auto log = server_->call("GET", "/api/dev/requests");
  for (const auto& r : log["requests"])
    if (r["method"] == "GET" && r["path"] == "/api/users") ++userFetches;
  EXPECT_EQ(userFetches, 1);  // one debounced refresh for the burst

  // A bot's new avatar evicts the old one from the media cache.
  std::vector<std::string> evicted;
  vantrel::setInput(*container_, vantrel::mediaCacheEvictUrlInputProvider,
                    std::function<void(const std::string&)>([&](const std::string& u) { evicted.push_back(u); }));
  server_->call("POST", "/api/dev/user-update",
                {{"email", "demo2@example.com"}, {"changes", {{"avatarUrl", "/a/one.png"}}}});
  ASSERT_TRUE(pumpUntil([&] { return user(otherId)->avatarUrl == "/a/one.png"; }));
  server_->call("POST", "/api/dev/user-update",
                {{"email", "demo2@example.com"}, {"changes", {{"avatarUrl", "/a/two.png"}}}});
  ASSERT_TRUE(pumpUntil([&] { return user(otherId)->avatarUrl == "/a/two.png"; }));
  EXPECT_TRUE(evicted.empty());  // a human user
  server_->call("POST", "/api/dev/user-update",
                {{"email", "demo2@example.com"}, {"changes", {{"isBot", true}, {"avatarUrl", "/a/three.png"}}}});
  ASSERT_TRUE(pumpUntil([&] { return user(otherId)->avatarUrl == "/a/three.png"; }));
  EXPECT_EQ(evicted, std::vector<std::string>{"/a/two.png"});
  EXPECT_TRUE(connections().isConnectedWith(otherId));  // a bot
  server_->call("POST", "/api/dev/user-update", {{"email", "demo2@example.com"}, {"changes", {{"isBot", false}}}});
}

TEST_F(UsersStateTest, TypingNoticesFromThePeerReachTheState) {
  signIn();
  connectOther();
  json convs = server_->call("GET", "/api/conversations", nullptr, token_)["conversations"];
  std::string conv;
  for (const auto& c : convs)
    if (c["type"] == "direct") conv = c["id"];
  const std::string otherId = userIdOf("demo2@example.com", token_);
  platform::ScopedFakeClock clock;
  auto& typing = container_->read(vantrel::typingProvider);
  (void)typing;
  // The notifier listened first, so it has handled a notice once this witness sees it.
  bool stopSeen = false;
  auto witness = container_->read(vantrel::socketProvider)->events(std::string(vantrel::kTyping)).listen([&](const json& p) {
    stopSeen = stopSeen || (p.value("userId", "") == otherId && !p.value("typing", true));
  });
  other_->emitTyping(conv, true);
  ASSERT_TRUE(pumpUntil([&] { return container_->read(vantrel::typingForConversationProvider(conv)).count(otherId) == 1; }));
  other_->emitTyping(conv, false);
  ASSERT_TRUE(pumpUntil([&] { return stopSeen; }));
  clock.advance(vantrel::TypingNotifier::kStopGrace - 1ms);
  EXPECT_EQ(container_->read(vantrel::typingForConversationProvider(conv)).count(otherId), 1u);  // the 2 s grace
  clock.advance(1ms);
  EXPECT_TRUE(container_->read(vantrel::typingForConversationProvider(conv)).empty());

  // The message the peer was typing ends the dots at once, with no chat open to clear them.
  other_->emitTyping(conv, true);
  ASSERT_TRUE(pumpUntil([&] { return container_->read(vantrel::typingForConversationProvider(conv)).count(otherId) == 1; }));
  const auto otherLogin = server_->login("demo2@example.com");
  server_->call("POST", "/api/conversations/" + conv + "/messages", {{"text", "typed and sent"}},
                otherLogin["accessToken"].get<std::string>());
  ASSERT_TRUE(pumpUntil([&] { return container_->read(vantrel::typingForConversationProvider(conv)).empty(); }))
      << "still typing after the message, until the 28 s expiry";
}

TEST_F(UsersStateTest, APresenceReadBeforeTheConnectionArrivesFollowsItOnceItDoes) {
  // Demo Pending asked to connect and Demo One has not answered: not connected yet.
  signIn();
  const std::string token = token_;
  const std::string otherId = userIdOf("demo3@example.com", token);
  ASSERT_TRUE(waitForValue(vantrel::usersProvider).hasData());
  ASSERT_TRUE(waitForValue(vantrel::connectionsProvider).hasValue());
  ASSERT_TRUE(user(otherId).has_value());
  ASSERT_FALSE(connections().isConnectedWith(otherId));
  // Read while not connected; afterwards only the connection changes, nothing of the user.
  EXPECT_FALSE(container_->read(vantrel::showPresenceToUserProvider(otherId)));
  std::string pendingId;
  const json mine = server_->call("GET", "/api/connections", nullptr, token);
  for (const auto& c : mine["connections"])
    if (c["status"] == "pending") pendingId = c["id"].get<std::string>();
  ASSERT_FALSE(pendingId.empty());
  platform::blockOn(connections().acceptConnection(pendingId));
  ASSERT_TRUE(pumpUntil([&] { return connections().isConnectedWith(otherId); }));
  ASSERT_TRUE(pumpUntil([&] { return container_->read(vantrel::showPresenceToUserProvider(otherId)); }))
      << "the presence stayed hidden after the connection came";
}

}  // namespace

// A notice given while the peer's socket is not up yet is dropped, not sent once it connects:
// it would show the dots long after the typing, after the message that ended it went by HTTP.
TEST_F(UsersStateTest, ANoticeGivenBeforeThePeerIsConnectedNeverArrives) {
  signIn();
  const std::string otherId = userIdOf("demo2@example.com", token_);
  const std::string direct =
      server_->call("POST", "/api/conversations/direct", {{"userId", otherId}}, token_)["conversation"]["id"];
  const std::string group = server_->call("POST", "/api/conversations/group",
                                          {{"name", "typing order"}, {"memberIds", {otherId}}}, token_)["conversation"]["id"];
  (void)container_->read(vantrel::typingProvider);
  const auto login = server_->login("demo2@example.com");
  vantrel::SocketService peer;
  peer.setServerOrigin(server_->url());
  peer.setClientLabelSource([] { return std::string("Vantrel peer"); });
  peer.connect(login["accessToken"].get<std::string>());
  ASSERT_FALSE(peer.isConnected());
  peer.emitTyping(direct, true);
  ASSERT_TRUE(pumpUntil([&] { return peer.isConnected(); }));
  // Packets of one socket arrive in order: once this one is here, an earlier one would be too.
  peer.emitTyping(group, true);
  ASSERT_TRUE(pumpUntil([&] { return container_->read(vantrel::typingForConversationProvider(group)).count(otherId) == 1; }));
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_TRUE(container_->read(vantrel::typingForConversationProvider(direct)).empty());
  peer.emitTyping(group, false);
  peer.disconnect();
}
