// The partner installs again with a new identity key, as two real client processes against one
// development server: this process is Demo One with the encrypted chat on screen; it starts this
// program as Demo Two twice, first with one key, then (a new install) with another. Demo One
// opens both messages, and from the second on the chat says that the safety number changed and
// keeps its lock badge off, until the user opens the contact's page, which shows the number.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>

#include "application/e2e/crypto/e2e_crypto.h"
#include "application/e2e/service/e2e_account_service.h"
#include "application/e2e/service/e2e_partner_memory.h"
#include "application/e2e/sync/e2e_sync_feature.h"
#include "application/features.h"
#include "application/screens/home/contact_info_screen.h"
#include "support/peer_process.h"
#include "support/test_env.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

namespace {

using nlohmann::json;
using testsupport::pumpUntilIdle;
using testsupport::chatpage::pumpUntilDone;
using testsupport::chatpage::pumpUntilPainted;
namespace fs = std::filesystem;

constexpr const char* kPeerDirEnv = "VANTREL_TEST_KEY_CHANGE_DIR";
constexpr const char* kPeerConvEnv = "VANTREL_TEST_KEY_CHANGE_CONV";
constexpr const char* kPeerTextEnv = "VANTREL_TEST_KEY_CHANGE_TEXT";
// "first": the first install publishes its key with its first send; "again": a new install
// replaces the account's key (as a restore from elsewhere does) and sends.
constexpr const char* kPeerModeEnv = "VANTREL_TEST_KEY_CHANGE_MODE";

vantrel::ContactInfoScreen* topContactPage() {
  auto* top = vantrel::appNavigator().top();
  return top ? dynamic_cast<vantrel::ContactInfoScreen*>(top->widget) : nullptr;
}

class E2eKeyChangeTest : public testsupport::chatpage::ChatPageTest {
 protected:
  E2eKeyChangeTest() : ChatPageTest(720, 820) {}

  void SetUp() override {
    ChatPageTest::SetUp();
    vantrel::ensureFeaturesRegistered();
  }
  void TearDown() override {
    nav_.reset();
    ChatPageTest::TearDown();
  }

  void waitForE2e(const std::string& conv) {
    platform::blockOn(platform::state::notifierOf(*container_, vantrel::conversationsProvider).refreshList());
    ASSERT_TRUE(pumpUntilDone([&] {
      auto c = container_->read(vantrel::conversationByIdProvider(conv));
      return c && c->e2eEnabled;
    }, 30000));
  }

  // Runs Demo Two's process once; the id of the message it sent, empty when it failed.
  std::string peerSends(const std::string& conv, const std::string& mode, const std::string& text) {
    const fs::path dir = files_.path() / mode;
    fs::create_directories(dir);
    testsupport::PeerProcess peer("E2eKeyChangeTest.PeerProcessSendsUnderItsKey",
                                  {{testsupport::kParentServerEnv, server_->url()},
                                   {kPeerDirEnv, dir.string()},
                                   {kPeerConvEnv, conv},
                                   {kPeerTextEnv, text},
                                   {kPeerModeEnv, mode}});
    if (!peer.started()) {
      ADD_FAILURE() << peer.error();
      return {};
    }
    // The main loop runs meanwhile: the message arrives over this process's socket.
    if (!pumpUntilDone([&] { return peer.done(); }, 180000) || peer.exitStatus() != 0) {
      ADD_FAILURE() << "the peer's process failed (" << mode << ")";
      return {};
    }
    return json::parse(testsupport::readFile(dir / "sent.json"))["id"].get<std::string>();
  }
  std::optional<std::string> shownText(const std::string& conv, const std::string& id) {
    const auto& list = state(conv).messages;
    const auto at = list.indexOf(id);
    return at ? list[*at].text : std::nullopt;
  }
  bool changeNoted(const std::string& conv) {
    return container_->read(vantrel::e2eIdentityChangeProvider).count(conv) > 0;
  }

  testsupport::TempDir files_;
  std::unique_ptr<testsupport::chatpage::NavigatorStack> nav_;
};

// The peer's process: Demo Two, with a key of its own (a fresh keyring in every process), sends
// one text into the chat. Skipped unless started by the test below.
TEST_F(E2eKeyChangeTest, PeerProcessSendsUnderItsKey) {
  const char* dir = g_getenv(kPeerDirEnv);
  const char* conv = g_getenv(kPeerConvEnv);
  if (!dir || !conv) GTEST_SKIP() << "runs only as the key-change test's peer";
  signIn("demo2@example.com");
  auto& e2e = vantrel::installE2eAccountService(*container_);
  if (std::string(g_getenv(kPeerModeEnv)) == "again")
    platform::blockOn(e2e.importIdentityFromTransfer(vantrel::e2ecrypto::randomBytes(32)), std::chrono::seconds(30));
  waitForE2e(conv);
  auto& chat = open(conv);
  const std::string text = g_getenv(kPeerTextEnv);
  ASSERT_TRUE(platform::blockOn(chat.send({{"type", "text"}, {"text", text}}, true), std::chrono::seconds(30)));
  std::string id;
  ASSERT_TRUE(pumpUntilDone([&] {
    for (const auto& m : state(conv).messages)
      if (m.text == text && !m.pending && m.id.rfind("temp_", 0) != 0) id = m.id;
    return !id.empty();
  }, 30000));
  testsupport::writeFile(fs::path(dir) / "sent.json", json{{"id", id}}.dump());
}

TEST_F(E2eKeyChangeTest, ANewKeyOfThePartnerIsNotedAndHoldsTheLockUntilTheNumberIsSeen) {
  if (g_getenv(kPeerDirEnv)) GTEST_SKIP() << "the peer's process runs only its own part";
  server_->call("POST", "/api/dev/e2e/reset", json::object());
  signIn();
  auto& e2e = vantrel::installE2eAccountService(*container_);
  platform::blockOn(e2e.uploadDeviceKeys(), std::chrono::seconds(30));
  const std::string peer = userIdOf("demo2@example.com", token_);
  const std::string conv = server_->call("POST", "/api/conversations/direct", {{"userId", peer}}, token_)["conversation"]["id"];
  server_->call("POST", "/api/dev/chat/e2e", {{"conversationId", conv}, {"on", true}});
  waitForE2e(conv);

  nav_ = std::make_unique<testsupport::chatpage::NavigatorStack>(*host_, "E2eKeyChangeHome");
  open(conv);
  screen_ = Gtk::make_managed<vantrel::ChatScreen>(conv, false);
  nav_->stack().add(*screen_, "chat");
  nav_->stack().set_visible_child(*screen_);
  window_->show_all();
  ASSERT_TRUE(pumpUntilPainted(*window_));

  // The first key is the one the chat accepts: nothing to note.
  const std::string first = peerSends(conv, "first", "from the first install");
  ASSERT_FALSE(first.empty());
  ASSERT_TRUE(pumpUntilDone([&] { return shownText(conv, first) == "from the first install"; }, 30000));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(changeNoted(conv));
  EXPECT_FALSE(screen_->identityChangeNotice().shown());
  EXPECT_TRUE(screen_->headerLockBadge().get_visible());

  // A new install with another key: its message opens, the chat says the number changed and
  // the lock stays off.
  const std::string again = peerSends(conv, "again", "from the new install");
  ASSERT_FALSE(again.empty());
  ASSERT_TRUE(pumpUntilDone([&] { return shownText(conv, again) == "from the new install"; }, 30000));
  ASSERT_TRUE(pumpUntilDone([&] { return screen_->identityChangeNotice().shown(); }));
  EXPECT_FALSE(screen_->headerLockBadge().get_visible());
  EXPECT_EQ(shownText(conv, first), "from the first install") << "the old key's message stays open";
  ASSERT_TRUE(pumpUntilPainted(*window_));
  testsupport::chatpage::screenshot(*window_, "e2e_key_change", "safety_number_changed");

  // "View" opens the contact's page; the number it shows is the one looked at.
  screen_->identityChangeNotice().viewButton().clicked();
  ASSERT_TRUE(pumpUntilDone([] { return topContactPage() != nullptr; }));
  ASSERT_TRUE(pumpUntilDone([&] { return !changeNoted(conv); }, 30000));
  vantrel::appNavigator().pop();
  ASSERT_TRUE(pumpUntilDone([] { return topContactPage() == nullptr; }));
  EXPECT_FALSE(screen_->identityChangeNotice().shown());
  EXPECT_TRUE(screen_->headerLockBadge().get_visible());
}

}  // namespace
