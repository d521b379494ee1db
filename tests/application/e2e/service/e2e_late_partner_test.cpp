// A direct chat whose partner publishes keys only after it opened, on the real send road: this
// process is Demo One with the chat open; it starts this program again as Demo Two (its own
// keys, store and socket), which publishes while the chat stays open and then opens what came.
// And a partner who never publishes: the chat asks for the bundle once a minute, not per send.
#include <gtest/gtest.h>

#include <filesystem>

#include "application/core/data/users_notifier.h"
#include "application/e2e/service/e2e_account_service.h"
#include "platform/async/clock.h"
#include "support/peer_process.h"
#include "tests/application/core/chat/chat_fixture.h"

namespace testsupport {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kPeerDirEnv = "VANTREL_TEST_LATE_PEER_DIR";
constexpr const char* kPeerConvEnv = "VANTREL_TEST_LATE_PEER_CONV";
// "publish": the peer only publishes its keys; "open": it opens the chat, which publishes and
// switches encryption on from its side.
constexpr const char* kPeerModeEnv = "VANTREL_TEST_LATE_PEER_MODE";

class E2eLatePartnerTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    if (!peerRun()) server_->call("POST", "/api/dev/e2e/reset", json::object());
  }
  static bool peerRun() { return g_getenv(kPeerDirEnv) != nullptr; }

  // The account's service as the app installs it; the session's going-online and outbox
  // flush are not part of these chats.
  vantrel::E2eAccountService& installService() {
    vantrel::E2eAccountService::Options options;
    options.ensureRealtimeOnline = []() -> platform::Task<void> { co_return; };
    options.flushOutbox = []() -> platform::Task<void> { co_return; };
    auto service = std::make_shared<vantrel::E2eAccountService>(*container_, options);
    platform::state::notifierOf(*container_, vantrel::e2eServiceProvider).set(service);
    platform::blockOn(platform::state::notifierOf(*container_, vantrel::usersProvider).refreshUsers());
    return *service;
  }

  // The direct chat of Demo One and Demo Two, switched off, without what earlier tests wrote
  // there (the chat opens every message it loads, and would ask for keys of those).
  std::string directChatInTheClear() {
    partnerId_ = userIdOf("demo2@example.com", token_);
    const std::string conv =
        server_->call("POST", "/api/conversations/direct", {{"userId", partnerId_}}, token_)["conversation"]["id"];
    server_->call("POST", "/api/dev/chat/clear-history", {{"conversationId", conv}});
    server_->call("POST", "/api/dev/chat/e2e", {{"conversationId", conv}, {"on", false}});
    platform::blockOn(platform::state::notifierOf(*container_, vantrel::conversationsProvider).refreshList());
    EXPECT_TRUE(pumpUntil([&] {
      auto c = container_->read(vantrel::conversationByIdProvider(conv));
      return c && !c->e2eEnabled;
    }));
    return conv;
  }

  int bundleRequests(const std::string& userId) {
    int n = 0;
    const json log = server_->call("GET", "/api/dev/requests");
    for (const auto& r : log["requests"])
      if (r["method"] == "GET" && r["path"] == "/api/e2e/keys/" + userId) ++n;
    return n;
  }

  json stored(const std::string& conv, const std::string& id) {
    for (const auto& m : serverMessages(conv))
      if (m["id"] == id) return m;
    return nullptr;
  }

  // Sends a text through the chat and waits for its server copy; its id.
  std::string say(vantrel::ChatController& chat, const std::string& conv, const std::string& text) {
    EXPECT_TRUE(platform::blockOn(chat.send({{"type", "text"}, {"text", text}}, true), 30s)) << text;
    for (const auto& m : state(conv).messages)
      if (m.text == text && !m.pending && m.id.rfind("temp_", 0) != 0) return m.id;
    ADD_FAILURE() << "no confirmed message " << text;
    return {};
  }

  // Time moves on a minute. No server ping came meanwhile, so the socket's own wait closed it:
  // it connects again, as the session would have it.
  void aMinuteLater(platform::ScopedFakeClock& clock) {
    clock.advance(61s);
    clock.setWallNow(std::chrono::system_clock::now());
    auto socket = container_->read(vantrel::socketProvider);
    if (!socket->isConnected()) socket->connect(token_);
    ASSERT_TRUE(pumpUntil([&] { return socket->isConnected(); }, 20s));
  }

  // Files pass between the two processes whole: written aside, then renamed.
  static void hand(const fs::path& p, const std::string& text) {
    writeFile(p.string() + ".part", text);
    fs::rename(p.string() + ".part", p);
  }
  static bool waitForFile(const fs::path& p, std::chrono::milliseconds limit) {
    return pumpUntil([&] { return fs::exists(p); }, limit);
  }

  std::string partnerId_;
};

constexpr const char* kPeerTest = "E2eLatePartnerTest.PeerProcessPublishesThenOpensWhatCame";
const std::vector<std::string> kLaterTexts = {"second, sealed", "third, sealed", "fourth, sealed"};

// The peer's process: Demo Two publishes its keys (or opens the chat, which does that and
// switches encryption on), waits for the messages and opens them in its own chat. Skipped
// unless started by the tests below.
TEST_F(E2eLatePartnerTest, PeerProcessPublishesThenOpensWhatCame) {
  const char* dir = g_getenv(kPeerDirEnv);
  const char* conv = g_getenv(kPeerConvEnv);
  if (!dir || !conv) GTEST_SKIP() << "runs only as the late partner's process";
  signIn("demo2@example.com");
  auto& e2e = installService();
  if (std::string(g_getenv(kPeerModeEnv) ? g_getenv(kPeerModeEnv) : "") == "open") {
    platform::blockOn(platform::state::notifierOf(*container_, vantrel::conversationsProvider).refreshList());
    open(conv);
    ASSERT_TRUE(pumpUntil([&] {
      auto c = container_->read(vantrel::conversationByIdProvider(conv));
      return c && c->e2eEnabled;
    }, 30s)) << "the chat was not switched on";
  } else {
    platform::blockOn(e2e.uploadDeviceKeys(), 30s);
  }
  hand(fs::path(dir) / "published", "");
  ASSERT_TRUE(waitForFile(fs::path(dir) / "sent.json", 120s));
  const json sent = json::parse(readFile(fs::path(dir) / "sent.json"));
  platform::blockOn(platform::state::notifierOf(*container_, vantrel::conversationsProvider).refreshList());
  open(conv);
  json opened = json::object();
  ASSERT_TRUE(pumpUntil([&] {
    for (const auto& [id, text] : sent.items()) {
      const auto& list = state(conv).messages;
      const auto at = list.indexOf(id);
      if (!at || !list[*at].text) return false;
      opened[id] = *list[*at].text;
    }
    return true;
  }, 60s));
  hand(fs::path(dir) / "opened.json", opened.dump());
}

TEST_F(E2eLatePartnerTest, TheFirstSendAfterThePartnerPublishedIsTheFirstEncryptedOne) {
  if (peerRun()) GTEST_SKIP() << "the peer's process runs only its own part";
  platform::ScopedFakeClock clock;
  clock.setWallNow(std::chrono::system_clock::now());
  signIn();
  installService();
  const std::string conv = directChatInTheClear();
  server_->call("POST", "/api/dev/reset-log", json::object());
  auto& chat = open(conv);
  // The chat's first try finds no keys.
  ASSERT_TRUE(pumpUntil([&] { return bundleRequests(partnerId_) == 1; }));
  ASSERT_TRUE(pumpUntilIdle());
  const std::string first = say(chat, conv, "first, in the clear");
  EXPECT_EQ(stored(conv, first)["text"], "first, in the clear");

  TempDir shared;
  PeerProcess peer(kPeerTest, {{kParentServerEnv, server_->url()},
                               {kPeerDirEnv, shared.path().string()},
                               {kPeerConvEnv, conv},
                               {kPeerModeEnv, "publish"}});
  ASSERT_TRUE(peer.started()) << peer.error();
  ASSERT_TRUE(waitForFile(shared.path() / "published", 60s)) << "the peer did not publish";
  aMinuteLater(clock);

  // Without leaving the chat: the first of these switches encryption on and goes sealed itself.
  json sent = json::object();
  for (const auto& text : kLaterTexts) sent[say(chat, conv, text)] = text;
  for (const auto& [id, text] : sent.items()) {
    const json copy = stored(conv, id);
    ASSERT_TRUE(copy.is_object()) << id;
    EXPECT_TRUE(copy.value("encrypted", false)) << text;
    EXPECT_FALSE(copy.contains("text") && copy["text"].is_string() && !copy["text"].get<std::string>().empty())
        << text << " reached the server in the clear";
    EXPECT_EQ(copy.dump().find(text.get<std::string>()), std::string::npos);
    EXPECT_TRUE(copy["ciphertext"].is_string()) << text;
  }
  EXPECT_TRUE(container_->read(vantrel::conversationByIdProvider(conv))->e2eEnabled);

  hand(shared.path() / "sent.json", sent.dump());
  ASSERT_TRUE(pumpUntil([&] { return peer.done(); }, 180s)) << "the peer did not finish";
  ASSERT_EQ(peer.exitStatus(), 0) << "the peer's process failed";
  EXPECT_EQ(json::parse(readFile(shared.path() / "opened.json")), sent);
}

// The partner signs in after this chat opened and opens it too: its side switches encryption
// on. This side still holds the partner's "no keys" answer, yet its next send goes sealed at
// once instead of failing.
TEST_F(E2eLatePartnerTest, EncryptionSwitchedOnByALatePartnerSealsTheNextSend) {
  if (peerRun()) GTEST_SKIP() << "the peer's process runs only its own part";
  signIn();
  installService();
  const std::string conv = directChatInTheClear();
  server_->call("POST", "/api/dev/reset-log", json::object());
  auto& chat = open(conv);
  ASSERT_TRUE(pumpUntil([&] { return bundleRequests(partnerId_) == 1; }));
  ASSERT_TRUE(pumpUntilIdle());

  TempDir shared;
  PeerProcess peer(kPeerTest, {{kParentServerEnv, server_->url()},
                               {kPeerDirEnv, shared.path().string()},
                               {kPeerConvEnv, conv},
                               {kPeerModeEnv, "open"}});
  ASSERT_TRUE(peer.started()) << peer.error();
  ASSERT_TRUE(waitForFile(shared.path() / "published", 60s)) << "the peer did not switch the chat on";
  ASSERT_TRUE(pumpUntil([&] {
    auto c = container_->read(vantrel::conversationByIdProvider(conv));
    return c && c->e2eEnabled;
  }));
  const std::string text = "first words, sealed";
  const std::string id = say(chat, conv, text);
  ASSERT_FALSE(id.empty()) << "the send failed";
  const json copy = stored(conv, id);
  EXPECT_TRUE(copy.value("encrypted", false));
  EXPECT_EQ(copy.dump().find(text), std::string::npos);
  EXPECT_TRUE(outbox(conv).empty());

  const json sent = {{id, text}};
  hand(shared.path() / "sent.json", sent.dump());
  ASSERT_TRUE(pumpUntil([&] { return peer.done(); }, 180s)) << "the peer did not finish";
  ASSERT_EQ(peer.exitStatus(), 0) << "the peer's process failed";
  EXPECT_EQ(json::parse(readFile(shared.path() / "opened.json")), sent);
}

TEST_F(E2eLatePartnerTest, APartnerWhoNeverPublishesCostsOneBundleRequestAMinute) {
  if (peerRun()) GTEST_SKIP() << "the peer's process runs only its own part";
  platform::ScopedFakeClock clock;
  clock.setWallNow(std::chrono::system_clock::now());
  signIn();
  installService();
  const std::string conv = directChatInTheClear();
  server_->call("POST", "/api/dev/reset-log", json::object());
  auto& chat = open(conv);
  ASSERT_TRUE(pumpUntil([&] { return bundleRequests(partnerId_) == 1; }));
  // Ten sends within the minute, each followed by the conversation's change push.
  for (int i = 0; i < 10; ++i) say(chat, conv, "plain " + std::to_string(i));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(bundleRequests(partnerId_), 1);
  EXPECT_EQ(serverCountWithText(conv, "plain 9"), 1);
  // A minute on, the next send asks once more, and still goes out as it can.
  aMinuteLater(clock);
  const std::string late = say(chat, conv, "a minute later");
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(bundleRequests(partnerId_), 2);
  EXPECT_EQ(stored(conv, late)["text"], "a minute later");
  for (int i = 0; i < 3; ++i) say(chat, conv, "after " + std::to_string(i));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(bundleRequests(partnerId_), 2);
  EXPECT_FALSE(container_->read(vantrel::conversationByIdProvider(conv))->e2eEnabled);
}

}  // namespace
}  // namespace testsupport
