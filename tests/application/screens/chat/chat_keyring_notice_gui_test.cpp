// The chat's notice while the keyring is locked: what it tells, and that its button asks the
// keyring to unlock and the notice goes once it answers.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/chat/e2e_service.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/session/keyring_watch.h"
#include "application/screens/chat/chat_keyring_notice.h"
#include "support/test_env.h"
#include "support/widget_snapshot.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

using nlohmann::json;
using testsupport::chatpage::pumpUntilDone;

namespace {

class ChatKeyringNoticeGuiTest : public testsupport::chatpage::ChatPageTest {
 protected:
  ChatKeyringNoticeGuiTest() : ChatPageTest(900, 640) {}
};

TEST_F(ChatKeyringNoticeGuiTest, AnEncryptedChatSaysItWaitsAndTheButtonUnlocks) {
  signIn();
  const std::string peer = userIdOf("demo2@example.com", token_);
  // A direct chat with the second demo user; encryption is then switched on at the server, and the
  // list refresh brings that to the client.
  const std::string conv =
      server_->call("POST", "/api/conversations/direct", {{"userId", peer}}, token_)["conversation"]["id"];
  server_->call("POST", "/api/dev/chat/e2e", {{"conversationId", conv}, {"on", true}});
  platform::blockOn(platform::state::notifierOf(*container_, vantrel::conversationsProvider).refreshList());
  // The notice's wording depends on this flag, so the chat must count as encrypted before the
  // keyring is locked.
  ASSERT_TRUE(pumpUntilDone([&] { return container_->read(vantrel::e2eEnabledForConversationProvider(conv)); }));

  keyringBackend_->setLocked(true);
  // A locked keyring yields no value instead of an error, and the keyring is then working from
  // memory only; both hold before the screen opens.
  EXPECT_EQ(platform::blockOn(keyring_.read("accessToken")), std::nullopt);
  ASSERT_TRUE(keyring_.isMemoryOnly());
  auto& screen = openScreen(conv);
  auto& notice = screen.keyringNotice();
  ASSERT_TRUE(pumpUntilDone([&] { return notice.shown(); }));
  // The second sentence is there because this chat is encrypted; a plain chat gets just the first
  // one, as the text test below shows.
  EXPECT_EQ(notice.text(),
            "The keyring is locked: unsent messages and drafts are stored unencrypted on this device until it is "
            "unlocked. Encrypted messages can\u2019t be sent until then; yours wait and go once it is unlocked.");
  EXPECT_EQ(notice.unlockButton().get_label(), "Unlock");
  // The notice needs to be laid out and painted before its drawing is compared with the reference.
  ASSERT_TRUE(testsupport::chatpage::pumpUntilPainted(*window_));
  EXPECT_TRUE(testsupport::looksLikeReference(notice, "tests/application/screens/chat/reference", "chat",
                                              "chat_keyring_locked_notice"));
  testsupport::chatpage::screenshot(*window_, "chat", "chat_keyring_locked_page");

  notice.unlockButton().clicked();
  // The unlock is answered asynchronously, so the results are read once the notice has gone.
  ASSERT_TRUE(pumpUntilDone([&] { return !notice.shown(); }));
  // One click leads to exactly one prompt, and both the keyring and the provider that watches it
  // must agree that it is open again.
  EXPECT_EQ(keyringBackend_->unlockPrompts, 1);
  EXPECT_FALSE(keyring_.isMemoryOnly());
  EXPECT_FALSE(container_->read(vantrel::keyringWatchProvider).locked);
}

// The first argument of lockedBody says whether the chat is encrypted, the second picks Hungarian,
// so (false, true) is the Hungarian text without the encrypted part. For unlock the first argument
// means an unlock is under way, which turns "Unlock" into "Unlocking" with an ellipsis.
TEST(ChatKeyringNoticeTexts, PlainChatsTellOnlyAboutUnsentWorkInBothLanguages) {
  EXPECT_EQ(vantrel::ChatKeyringNoticeTexts::lockedBody(false, false),
            "The keyring is locked: unsent messages and drafts are stored unencrypted on this device until it is "
            "unlocked.");
  EXPECT_EQ(vantrel::ChatKeyringNoticeTexts::lockedBody(false, true),
            "A kulcstartó zárolva van: az el nem küldött üzenetek és a piszkozatok titkosítatlanul tárolódnak ezen "
            "az eszközön, amíg fel nem oldod.");
  // Looks for a fragment only: npos would mean the encrypted sentence is missing from the
  // Hungarian text.
  EXPECT_NE(vantrel::ChatKeyringNoticeTexts::lockedBody(true, true).find("titkosított üzenet nem küldhető"),
            std::string::npos);
  EXPECT_EQ(vantrel::ChatKeyringNoticeTexts::unlock(true, false), "Unlocking\u2026");
}

}  // namespace
