// Encrypted history across sign-outs, two clients as two processes against one development
// server: this process is Demo One, a real session that signs out and in again; it starts this
// program again as Demo Two, which writes into their encrypted chat, moves to a new key (a
// restored backup, say) and writes on. After every sign-in (one of them after a restart of the
// app) every message of the chat opens, Demo One's own among them, and none is ever shown sealed
// before it opens: not on the first screen, not on the older pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "application/core/chat/chat_controller.h"
#include "application/core/chat/chat_e2e_merge.h"
#include "application/core/chat/composer/composer_payloads.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/local_db/local_db.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/api_provider.h"
#include "application/e2e/service/e2e_account_service.h"
#include "application/e2e/service/e2e_partner_memory.h"
#include "application/e2e/sync/e2e_sync_feature.h"
#include "support/memory_keyring.h"
#include "support/peer_process.h"
#include "support/session_fixture.h"
#include "tests/application/core/chat/chat_fixture.h"

namespace testsupport {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kSignOutPeerDirEnv = "VANTREL_TEST_SIGN_OUT_PEER_DIR";
constexpr const char* kSignOutPeerConvEnv = "VANTREL_TEST_SIGN_OUT_PEER_CONV";
constexpr int kEarly = 4;   // the partner's words under its first key
constexpr int kLater = 55;  // under its new key: the first ones move to the second page

// Files pass between the two processes whole: written aside, then renamed.
void hand(const fs::path& p, const std::string& text) {
  writeFile(p.string() + ".part", text);
  fs::rename(p.string() + ".part", p);
}
bool waitForFile(const fs::path& p, std::chrono::milliseconds limit) {
  return pumpUntil([&] { return fs::exists(p); }, limit);
}

// The peer's part: Demo Two as a client of its own (keys, store, socket).
class E2eSignOutPeerTest : public ChatTest {
 protected:
  // Sends each text through the chat and waits for its server copy; their ids and texts.
  json say(vantrel::ChatController& chat, const std::string& conv, const std::vector<std::string>& texts) {
    json sent = json::object();
    for (const auto& text : texts) {
      EXPECT_TRUE(platform::blockOn(chat.send({{"type", "text"}, {"text", text}}, true), 30s)) << text;
      for (const auto& m : state(conv).messages)
        if (m.text == text && !m.pending && m.id.rfind("temp_", 0) != 0) sent[m.id] = text;
    }
    EXPECT_EQ(sent.size(), texts.size());
    return sent;
  }
};

TEST_F(E2eSignOutPeerTest, PeerProcessWritesUnderTwoKeys) {
  const char* dir = g_getenv(kSignOutPeerDirEnv);
  const char* conv = g_getenv(kSignOutPeerConvEnv);
  if (!dir || !conv) GTEST_SKIP() << "runs only as the sign-out test's partner";
  signIn("demo2@example.com");
  auto& e2e = vantrel::installE2eAccountService(*container_);
  platform::blockOn(e2e.uploadDeviceKeys(), 30s);
  platform::blockOn(platform::state::notifierOf(*container_, vantrel::conversationsProvider).refreshList());
  ASSERT_TRUE(pumpUntil([&] {
    auto c = container_->read(vantrel::conversationByIdProvider(conv));
    return c && c->e2eEnabled;
  }, 30s));
  auto& chat = open(conv);
  std::vector<std::string> early, later;
  for (int i = 0; i < kEarly; ++i) early.push_back("early " + std::to_string(i));
  for (int i = 0; i < kLater; ++i) later.push_back("later " + std::to_string(i));
  hand(fs::path(dir) / "early.json", say(chat, conv, early).dump());
  ASSERT_TRUE(waitForFile(fs::path(dir) / "replied", 120s));
  // Another identity for the account, as a restored backup brings: published in place of the first.
  platform::blockOn(e2e.importIdentityFromTransfer(vantrel::e2ecrypto::randomBytes(32)), 30s);
  hand(fs::path(dir) / "later.json", say(chat, conv, later).dump());
}

// This side: Demo One's real session over a keyring and a database file that outlive it.
class E2eSignOutTest : public WithDevServer<::testing::Test> {
 protected:
  void SetUp() override {
    if (g_getenv(kSignOutPeerDirEnv)) GTEST_SKIP() << "the partner's process runs only its own part";
    prefs_ = std::make_unique<ScopedTestPrefs>(dir_.path());
    server_->call("POST", "/api/dev/e2e/reset", json::object());
    startApp();
  }
  void TearDown() override {
    watch_ = {};
    app_.reset();
  }

  // The app starts over the same keyring, database and preferences, as the start-up wires it.
  void startApp() {
    watch_ = {};
    app_.reset();
    app_ = std::make_unique<SessionHarness>(store_, (dir_.path() / "db").string());
    ASSERT_TRUE(app_->waitReady());
    vantrel::installE2eSessionHooks(root());
  }
  void signIn() {
    app_->run(app_->session().login("demo1@example.com", "vantrel-demo"));
    // The signed-in watch of the feature, as the root view keeps it.
    vantrel::FeatureRegistry registry;
    vantrel::registerE2eSyncFeature(registry);
    for (const auto& w : registry.serviceWatches())
      if (w.name == "e2eConversationSyncProvider") watch_ = w.watch(root());
    platform::blockOn(platform::state::notifierOf(root(), vantrel::conversationsProvider).refreshList(), 30s);
  }
  void signOut() {
    app_->run(app_->session().logout());
    watch_ = {};
    app_->run(app_->session().whenSignOutCleanupDone());
  }

  platform::state::ProviderContainer& root() { return app_->container(); }
  vantrel::E2eAccountService& e2e() { return vantrel::installE2eAccountService(root()); }
  vantrel::ChatController& chat() { return platform::state::notifierOf(root(), vantrel::chatProvider(conv_)); }
  const vantrel::ChatState& state() { return root().read(vantrel::chatProvider(conv_)); }
  std::string token() { return *root().read(vantrel::apiProvider)->accessToken(); }

  // The messages of `expected` not shown with their text yet.
  std::vector<std::string> notOpen() {
    std::vector<std::string> out;
    const auto& list = state().messages;
    for (const auto& [id, text] : expected_.items()) {
      const auto at = list.indexOf(id);
      if (!at || list[*at].text != text.get<std::string>()) out.push_back(text);
    }
    return out;
  }

  // Opens the chat after a sign-in and reads it to its first message, as a user scrolling up.
  // Every state the chat publishes is watched from its first: a message of the chat shown sealed
  // ("Could not decrypt this message") that opens later is a failure of the first screen.
  void readWholeChat(const std::string& when) {
    SCOPED_TRACE(when);
    std::set<std::string> shownSealed;
    auto seen = root().listen(
        vantrel::chatProvider(conv_),
        [&](const vantrel::ChatState*, const vantrel::ChatState& s) {
          for (const auto& m : s.messages)
            if (expected_.contains(m.id) && vantrel::needsE2eDecryptRetry(m)) shownSealed.insert(m.id);
        },
        true);
    ASSERT_TRUE(pumpUntil([&] { return !state().loading && !chat().reloadRunning(); }, 30s));
    while (state().hasMore) {
      const std::size_t before = state().messages.size();
      platform::blockOn(chat().loadMore(), 30s);
      ASSERT_GT(state().messages.size(), before) << "an older page brought nothing";
    }
    EXPECT_TRUE(pumpUntil([&] { return notOpen().empty(); }, 60s))
        << notOpen().size() << " not open, the first: " << (notOpen().empty() ? "" : notOpen().front());
    EXPECT_TRUE(shownSealed.empty()) << shownSealed.size() << " message(s) shown sealed before they opened";
  }

  TempDir dir_;
  std::unique_ptr<ScopedTestPrefs> prefs_;
  MemoryKeyring* keyring_ = new MemoryKeyring;
  vantrel::AppSecureStorage store_{std::unique_ptr<vantrel::SecretBackend>(keyring_)};  // outlives the app
  std::unique_ptr<SessionHarness> app_;
  platform::Subscription watch_;
  std::string conv_;
  json expected_ = json::object();  // every message of the chat: id -> text
};

TEST_F(E2eSignOutTest, EveryMessageOpensAfterEachSignInAndNoneIsShownSealedFirst) {
  signIn();
  platform::blockOn(e2e().uploadDeviceKeys(), 30s);
  const std::string partner = server_->login("demo2@example.com")["user"]["id"];
  conv_ = server_->call("POST", "/api/conversations/direct", {{"userId", partner}}, token())["conversation"]["id"];
  server_->call("POST", "/api/dev/chat/e2e", {{"conversationId", conv_}, {"on", true}});
  platform::blockOn(platform::state::notifierOf(root(), vantrel::conversationsProvider).refreshList(), 30s);

  TempDir shared;
  PeerProcess peer("E2eSignOutPeerTest.PeerProcessWritesUnderTwoKeys",
                   {{kParentServerEnv, server_->url()}, {kSignOutPeerDirEnv, shared.path().string()}, {kSignOutPeerConvEnv, conv_}});
  ASSERT_TRUE(peer.started()) << peer.error();
  ASSERT_TRUE(waitForFile(shared.path() / "early.json", 120s)) << "the partner wrote nothing";
  expected_.update(json::parse(readFile(shared.path() / "early.json")));
  auto& c = chat();
  ASSERT_TRUE(pumpUntil([&] { return notOpen().empty(); }, 30s));
  // This side's reply, sealed under the partner's first key.
  const std::string quoted = expected_.begin().key();
  ASSERT_TRUE(platform::blockOn(c.send(vantrel::textPayload({"my reply", quoted, {}, std::nullopt}), true), 30s));
  for (const auto& m : state().messages)
    if (m.text == "my reply" && !m.pending) expected_[m.id] = "my reply";
  hand(shared.path() / "replied", "");
  ASSERT_TRUE(waitForFile(shared.path() / "later.json", 180s)) << "the partner did not write on";
  expected_.update(json::parse(readFile(shared.path() / "later.json")));
  ASSERT_TRUE(pumpUntil([&] { return peer.done(); }, 60s));
  ASSERT_EQ(peer.exitStatus(), 0) << "the partner's process failed";
  ASSERT_TRUE(pumpUntil([&] { return notOpen().empty(); }, 60s)) << notOpen().size() << " not open";
  // Sealed under the partner's new key: the chat's session now is that key's.
  ASSERT_TRUE(platform::blockOn(c.send({{"type", "text"}, {"text", "after the new key"}}, true), 30s));
  for (const auto& m : state().messages)
    if (m.text == "after the new key" && !m.pending) expected_[m.id] = "after the new key";
  ASSERT_EQ(expected_.size(), static_cast<std::size_t>(kEarly + kLater + 2));

  for (int round = 1; round <= 3; ++round) {
    signOut();
    EXPECT_TRUE(platform::blockOn(root().read(vantrel::localDbProvider)->loadMessages(conv_, 10)).empty())
        << "the sign-out kept the account's messages";
    if (round == 2) startApp();  // the app ends while signed out
    signIn();
    readWholeChat("sign-in " + std::to_string(round));
  }
}

}  // namespace
}  // namespace testsupport
