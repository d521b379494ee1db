// Three devices of one account as three processes against one development server. This test's
// process is device A: it holds the account's identity and an encrypted chat with Demo Two, shows
// the transfer code and sends its picture to the link vault. It then starts this program again as
// device B, which loads the code from the link vault, types A's PIN, joins and reads A's encrypted
// history. Last, A saves a cloud backup sealed with a new recovery phrase, and a fresh device C
// restores it from the phrase alone and reads the same history.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/chat/signed_in_user.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/transport/api_client.h"
#include "application/e2e/portability/cloud_backup.h"
#include "application/e2e/portability/recovery_phrase.h"
#include "application/e2e/service/e2e_account_service.h"
#include "application/models/chat/message.h"
#include "application/screens/e2e/e2e_link_device_screen.h"
#include "application/screens/e2e/settings_e2e_backup_screen.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/app_toast_view.h"
#include "platform/async/async.h"
#include "platform/state/state.h"
#include "support/devserver_fixture.h"
#include "support/gui_helpers.h"
#include "support/memory_keyring.h"
#include "support/peer_process.h"
#include "support/modal_queries.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::pumpUntilDone;

namespace {

constexpr const char* kRoleEnv = "VANTREL_TEST_LINK_ROLE";
constexpr const char* kPinEnv = "VANTREL_TEST_LINK_PIN";
constexpr const char* kPhraseEnv = "VANTREL_TEST_LINK_PHRASE";
constexpr const char* kConvEnv = "VANTREL_TEST_LINK_CONV";
const std::string kHistoryText = "VANTREL-LINKED-HISTORY-MARKER";

using testsupport::toastText;

// A signed-in end-to-end service in its own container and key store.
struct Account {
  AppSecureStorage* storage = nullptr;
  platform::state::ProviderContainer* container = nullptr;
  std::shared_ptr<E2eAccountService> service;
  std::string token;
  std::string id;

  void signIn(testsupport::DevServer& server, const std::string& email) {
    auto login = server.login(email);
    token = login["accessToken"].get<std::string>();
    auto api = ApiClient::create();
    api->configure(token, login.value("refreshToken", std::string()));
    auto me = server.call("GET", "/api/users/me", nullptr, token)["user"];
    id = me["id"].get<std::string>();
    setInput(*container, apiClientInputProvider, api);
    setInput(*container, signedInUserInputProvider, std::optional<AppUser>(AppUser::fromJson(me)));
    E2eAccountService::Options options;
    options.storage = storage;
    options.ensureRealtimeOnline = []() -> platform::Task<void> { co_return; };
    options.flushOutbox = []() -> platform::Task<void> { co_return; };
    service = std::make_shared<E2eAccountService>(*container, options);
    platform::state::notifierOf(*container, e2eServiceProvider).set(service);
    // The conversations tell the service who the partner of a chat is.
    platform::blockOn(platform::state::notifierOf(*container, conversationsProvider).refreshList());
  }
};

class E2eLinkTwoProcessTest : public testsupport::WithDevServer<testsupport::GuiTest> {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    host_ = Gtk::make_managed<AppOverlayHost>();
    window_->add(*host_);
    window_->set_default_size(480, 860);
    window_->show_all();
    me_.storage = &storage_;
    me_.container = &container_;
  }
  void TearDown() override {
    AppToast::hide();
    if (me_.service) me_.service->shutdown();
    GuiTest::TearDown();
  }
  // The chat's encrypted messages as this device reads them.
  std::vector<std::string> history(const std::string& conv) {
    std::vector<std::string> texts;
    const json all = server_->call("GET", "/api/dev/chat/messages/" + conv);
    for (const auto& m : all["messages"]) {
      if (!Message::fromJson(m).encrypted) continue;
      const Message opened = platform::blockOn(me_.service->decryptIncoming(Message::fromJson(m), conv), std::chrono::seconds(30));
      texts.push_back(opened.text.value_or(""));
    }
    return texts;
  }
  int runPeer(const std::string& test, std::vector<std::pair<std::string, std::string>> env) {
    env.emplace_back(testsupport::kParentServerEnv, server_->url());
    testsupport::PeerProcess peer("E2eLinkTwoProcessTest." + test, env);
    if (!peer.started()) {
      ADD_FAILURE() << peer.error();
      return -1;
    }
    if (!pumpUntilDone([&] { return peer.done(); }, 180000)) return -1;
    return peer.exitStatus();
  }

  AppOverlayHost* host_ = nullptr;
  Account me_;
};

// Device B: loads the code from the link vault, types the PIN it was given and joins.
TEST_F(E2eLinkTwoProcessTest, PeerLinksFromTheVault) {
  const char* role = g_getenv(kRoleEnv);
  if (!role || std::string(role) != "linked") GTEST_SKIP() << "runs only as the two-process test's device B";
  me_.signIn(*server_, "demo1@example.com");
  const std::string pin = g_getenv(kPinEnv);
  E2eLinkDeviceScreen::Ports ports;
  ports.askPin = [pin]() -> platform::Task<std::optional<std::string>> { co_return pin; };
  ports.confirmJoin = []() -> platform::Task<bool> { co_return true; };
  auto* screen = Gtk::make_managed<E2eLinkDeviceScreen>(container_, true, ports);
  host_->add(*screen);
  screen->show();
  ASSERT_TRUE(pumpUntilDone([&] { return screen->vaultButton().get_visible(); }, 30000));
  screen->vaultButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return screen->importsDone() == 1; }, 60000)) << toastText();
  EXPECT_EQ(toastText(), "This device can now read your encrypted chats and notes");
  EXPECT_EQ(history(g_getenv(kConvEnv)), std::vector<std::string>{kHistoryText});
}

// Device C: a fresh device that restores the identity from the recovery phrase alone.
TEST_F(E2eLinkTwoProcessTest, PeerRestoresFromThePhrase) {
  const char* role = g_getenv(kRoleEnv);
  if (!role || std::string(role) != "restored") GTEST_SKIP() << "runs only as the two-process test's device C";
  me_.signIn(*server_, "demo1@example.com");
  SettingsE2eBackupScreen::Ports ports;
  ports.confirm = [](std::string, std::string, std::string, bool) -> platform::Task<bool> { co_return true; };
  auto* screen = Gtk::make_managed<SettingsE2eBackupScreen>(container_, ports);
  host_->add(*screen);
  screen->show();
  ASSERT_TRUE(pumpUntilDone([&] { return screen->lastBackupRead(); }));
  ASSERT_TRUE(screen->lastBackup().has_value());
  screen->phraseField().get_buffer()->set_text(g_getenv(kPhraseEnv));
  screen->restoreRow().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return toastText() == "Keys restored from cloud backup"; }, 60000)) << toastText();
  EXPECT_EQ(history(g_getenv(kConvEnv)), std::vector<std::string>{kHistoryText});
}

TEST_F(E2eLinkTwoProcessTest, ALinkedAndARestoredDeviceReadTheEncryptedHistory) {
  if (g_getenv(kRoleEnv)) GTEST_SKIP() << "a peer's process runs only its own part";
  server_->call("POST", "/api/dev/e2e/reset", json::object());
  server_->call("POST", "/api/dev/e2e/portability/reset", json::object());
  me_.signIn(*server_, "demo1@example.com");
  platform::blockOn(me_.service->uploadDeviceKeys(), std::chrono::seconds(30));
  // Demo Two, the chat's other side, in this process.
  AppSecureStorage partnerStore{std::make_unique<testsupport::MemoryKeyring>()};
  platform::state::ProviderContainer partnerContainer;
  Account partner{&partnerStore, &partnerContainer};
  partner.signIn(*server_, "demo2@example.com");
  platform::blockOn(partner.service->uploadDeviceKeys(), std::chrono::seconds(30));
  const std::string conv = server_->call("POST", "/api/conversations/direct", {{"userId", partner.id}}, me_.token)["conversation"]["id"];
  server_->call("POST", "/api/dev/chat/e2e", {{"conversationId", conv}, {"on", true}});
  platform::blockOn(platform::state::notifierOf(container_, conversationsProvider).refreshList());
  json wire = platform::blockOn(me_.service->wrapOutgoingPayloadOrFallback(
      conv, partner.id, nlohmann::ordered_json{{"type", "text"}, {"text", kHistoryText}, {"clientSendId", "temp_link"}}));
  ASSERT_FALSE(wire.contains("text"));
  wire["conversationId"] = conv;
  server_->call("POST", "/api/conversations/" + conv + "/messages", wire, me_.token);
  ASSERT_EQ(history(conv), std::vector<std::string>{kHistoryText});

  // A shows its code and sends the picture; the user reads the PIN off A's screen.
  auto* screen = Gtk::make_managed<E2eLinkDeviceScreen>(container_, false);
  host_->add(*screen);
  screen->show();
  screen->setShowMode(true);
  ASSERT_TRUE(pumpUntilDone([&] { return screen->sendButton().get_sensitive(); }, 30000)) << toastText();
  const std::string pin = screen->pinShown();
  screen->sendButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return !screen->sending(); }, 30000));
  ASSERT_EQ(toastText(), "Code sent to your personal vault — open Link a device on your other device");
  EXPECT_EQ(runPeer("PeerLinksFromTheVault", {{kRoleEnv, "linked"}, {kPinEnv, pin}, {kConvEnv, conv}}), 0);
  EXPECT_FALSE(server_->call("GET", "/api/dev/e2e/link-vault?email=demo1@example.com")["present"].get<bool>());
  screen->hide();

  // A's backup, sealed with a phrase made for it; C has nothing but the phrase.
  const std::string phrase = E2eRecoveryPhrase::wordsToPassphrase(E2eRecoveryPhrase::generate12());
  platform::blockOn(E2eBackupService(container_).uploadBackup(phrase), std::chrono::seconds(30));
  EXPECT_EQ(runPeer("PeerRestoresFromThePhrase", {{kRoleEnv, "restored"}, {kPhraseEnv, phrase}, {kConvEnv, conv}}), 0);
  partner.service->shutdown();
  partnerContainer.dispose();
}

}  // namespace
