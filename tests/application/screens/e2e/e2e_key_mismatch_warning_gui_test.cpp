/*
 * Drives the key mismatch dialog, the conversation banner and the identity change notice in a real
 * GTK window, with fake actions that count what gets opened. A test sets the key status or a
 * conversation's warning through notifiers in container_, and the widgets built on the same
 * container react to it. The dialog is a task that stays pending until it is answered, so a test
 * keeps the task, pumps the main loop until the dialog is on top, presses a button and then waits
 * for the task. The snooze flag lives in the status notifier, which lets one test follow it over
 * several dialog calls.
 */
#include "application/screens/e2e/e2e_key_mismatch_warning.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/e2e/service/e2e_partner_memory.h"
#include "application/e2e/service/e2e_sender_warning.h"
#include "application/screens/e2e/e2e_identity_change_notice.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/shell/modal_layer.h"
#include "platform/async/async.h"
#include "platform/state/state.h"
#include "support/gui_helpers.h"

using namespace vantrel;
using testsupport::buttonLabelled;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;

namespace {

// The first name is the device's and the second the account's, as the dialog text below spells
// out. The last two flags are mismatch and compared, and both have to be true for a warning.
const E2eKeyNicknameStatus kMismatch{"Amber Otter", "Cobalt Heron", true, true, true};

class E2eKeyMismatchWarningTest : public testsupport::GuiTest {
 protected:
  // The page sits inside an AppOverlayHost, as the dialogs of these tests are found through
  // ModalLayer and not as children of the page.
  void SetUp() override {
    GuiTest::SetUp();
    host_ = Gtk::make_managed<AppOverlayHost>();
    page_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    host_->add(*page_);
    window_->add(*host_);
    window_->set_default_size(480, 640);
    window_->show_all();
  }
  // Builds a fresh set of fakes at each call. They write to the fixture's counters through this,
  // so the dialog and several banners add to the same counts.
  E2eKeyMismatchActions actions() {
    E2eKeyMismatchActions a;
    a.sendShowRequest = [this]() -> platform::Task<void> {
      // Counted before the throw, so showRequests_ is the number of attempts and not of successes.
      ++showRequests_;
      throw std::runtime_error("Socket is not connected");
      // Never reached, but it makes the lambda a coroutine. Without it this would be a plain
      // function that throws at the call itself instead of inside the task.
      co_return;
    };
    a.openLinkDevice = [this](bool sent) -> platform::Task<void> {
      // The vector keeps both how often the link page was opened and the flag passed each time.
      linkOpens_.push_back(sent);
      co_return;
    };
    a.openBackup = [this]() -> platform::Task<void> {
      ++backupOpens_;
      co_return;
    };
    a.openKeySettings = [this]() -> platform::Task<void> {
      ++keySettingsOpens_;
      co_return;
    };
    return a;
  }
  void setStatus(E2eKeyNicknameStatus s) { statusNotifier().set(std::move(s)); }
  E2eKeyNicknameStatusNotifier& statusNotifier() { return platform::state::notifierOf(container_, e2eKeyNicknameStatusProvider); }
  platform::Task<void> showDialog() { return maybeShowE2eKeyMismatchDialog(page_, life_.token(), container_, actions()); }
  // Null while no modal is open or when the top one holds something other than an AppDialog, which
  // is why the tests can poll it while they pump the loop.
  AppDialog* dialog() { return ModalLayer::top() ? dynamic_cast<AppDialog*>(ModalLayer::top()->child()) : nullptr; }
  // Finds the body by how its text begins, and gives an empty string when no label matches, so a
  // changed opening shows up as a failed comparison. Call it with a dialog open.
  std::string dialogBody() {
    auto* l = testsupport::findWidget<Gtk::Label>(dialog(), [](Gtk::Label& l) { return l.get_text().find("This device is") == 0; });
    return l ? std::string(l->get_text()) : std::string();
  }
  // ASSERT_NE leaves only this helper when the button is missing. The calling test runs on, and
  // its later checks fail too.
  void press(const std::string& label) {
    auto* b = buttonLabelled(dialog(), label);
    ASSERT_NE(b, nullptr) << label;
    b->clicked();
  }

  AppOverlayHost* host_ = nullptr;
  Gtk::Box* page_ = nullptr;
  platform::Lifetime life_;
  int showRequests_ = 0, backupOpens_ = 0, keySettingsOpens_ = 0;
  std::vector<bool> linkOpens_;
};

// The mismatch flag is already true here, but without a finished comparison neither dialog nor
// banner may trust it. The second status is compared and equal, which keeps the banner hidden for
// the other reason.
TEST_F(E2eKeyMismatchWarningTest, NothingIsShownBeforeTheKeysWereCompared) {
  setStatus({"Amber Otter", "Cobalt Heron", true, /*mismatch*/ true, /*compared*/ false});
  auto* banner = Gtk::make_managed<E2eKeyMismatchBanner>(container_, "c1", actions());
  page_->pack_start(*banner, Gtk::PACK_SHRINK);
  page_->show_all();
  // Can be waited for directly, because the task ends by itself when there is nothing to show.
  platform::blockOn(showDialog());
  EXPECT_EQ(ModalLayer::openCount(), 0);
  EXPECT_FALSE(banner->shown());
  setStatus({"Amber Otter", "Amber Otter", true, false, true});
  EXPECT_FALSE(banner->shown());
}

TEST_F(E2eKeyMismatchWarningTest, NotNowPutsTheDialogOffForTheRunWhileTheBannerStays) {
  setStatus(kMismatch);
  auto* banner = Gtk::make_managed<E2eKeyMismatchBanner>(container_, "c1", actions());
  page_->pack_start(*banner, Gtk::PACK_SHRINK);
  page_->show_all();
  // The task is kept and not waited for yet: it ends only after the button press further down, and
  // blocking here would never reach that press.
  auto shown = showDialog();
  ASSERT_TRUE(pumpUntilDone([&] { return dialog() != nullptr; }));
  // The three are "Link another device", "Recovery phrase & backup" and "Not now".
  EXPECT_EQ(dialog()->actionCount(), 3);
  EXPECT_NE(testsupport::findWidget<Gtk::Label>(
                dialog(), [](Gtk::Label& l) { return l.get_text() == "Encryption keys don\u2019t match"; }),
            nullptr);
  EXPECT_EQ(dialogBody(),
            "This device is Amber Otter, but your account key is Cobalt Heron. Keys must match on every device or "
            "encrypted chats and backups won\u2019t stay consistent. Sync now with Link a device or Recovery.");
  // A tap outside does not close it.
  ModalLayer::top()->tapBarrier();
  EXPECT_EQ(ModalLayer::openCount(), 1);
  testsupport::screenshot(*window_, "key_mismatch_dialog", "e2e");
  press("Not now");
  // The snooze is read only after the task has ended, so whatever it does after the press is done
  // by then.
  platform::blockOn(std::move(shown));
  EXPECT_TRUE(statusNotifier().snoozed());
  EXPECT_EQ(ModalLayer::openCount(), 0);
  // The status is still a mismatch, so it is the snooze alone that makes this call end without a
  // dialog. Clearing it below brings the dialog back.
  platform::blockOn(showDialog());
  EXPECT_EQ(ModalLayer::openCount(), 0) << "not again in this run";
  // The banner does not follow the snooze: putting the dialog off leaves the warning visible in
  // the conversation.
  EXPECT_TRUE(banner->shown());
  EXPECT_EQ(banner->text().get_text(), "Keys must match \u2014 this device is Amber Otter, account is Cobalt Heron. Tap to sync.");
  testsupport::screenshot(*window_, "key_mismatch_banner", "e2e");
  // The next start clears the snooze (the service does so for a new session).
  statusNotifier().clearSnooze();
  auto again = showDialog();
  ASSERT_TRUE(pumpUntilDone([&] { return dialog() != nullptr; }));
  closeAppDialog();  // Escape or the back action
  platform::blockOn(std::move(again));
  // Closing without a choice counts as "Not now": it snoozes and opens neither page.
  EXPECT_TRUE(statusNotifier().snoozed());
  EXPECT_TRUE(linkOpens_.empty());
  EXPECT_EQ(backupOpens_, 0);
}

TEST_F(E2eKeyMismatchWarningTest, LinkOpensTheLinkPageEvenWhenTheShowRequestFailsAndRecoveryOpensTheBackup) {
  // No account name is known here, so the body has to fall back to "a different one" where the
  // name would stand.
  setStatus({"Amber Otter", std::nullopt, true, true, true});
  auto link = showDialog();
  ASSERT_TRUE(pumpUntilDone([&] { return dialog() != nullptr; }));
  // The first 50 characters end inside the word "is", just before the part that depends on the
  // account name. The next check covers that part.
  EXPECT_EQ(dialogBody().substr(0, 50), "This device is Amber Otter, but your account key i");
  EXPECT_NE(dialogBody().find("account key is a different one. Keys must match"), std::string::npos);
  // Comparing with an empty list, and not just its size, makes a failure print the missing icon
  // names.
  EXPECT_EQ(testsupport::iconsMissingFromTheme(dialog()), std::vector<std::string>{});
  press("Link another device");
  platform::blockOn(std::move(link));
  // The fake request has thrown by now, and the link page was opened all the same with the flag
  // true.
  EXPECT_EQ(showRequests_, 1);
  EXPECT_EQ(linkOpens_, std::vector<bool>{true});
  // Choosing to link does not snooze, which is why the dialog can be opened again below without
  // clearSnooze().
  EXPECT_FALSE(statusNotifier().snoozed());

  auto recovery = showDialog();
  ASSERT_TRUE(pumpUntilDone([&] { return dialog() != nullptr; }));
  press("Recovery phrase & backup");
  platform::blockOn(std::move(recovery));
  EXPECT_EQ(backupOpens_, 1);
  EXPECT_EQ(linkOpens_.size(), 1u);
}

TEST_F(E2eKeyMismatchWarningTest, AViewGoneWhileTheDialogIsOpenGetsNothingOpened) {
  setStatus(kMismatch);
  // A lifetime of its own, apart from life_, so that it can end while the dialog is still open.
  // For the same reason showDialog() is not used here, as it passes the token of life_.
  auto life = std::make_unique<platform::Lifetime>();
  auto shown = maybeShowE2eKeyMismatchDialog(page_, life->token(), container_, actions());
  ASSERT_TRUE(pumpUntilDone([&] { return dialog() != nullptr; }));
  life.reset();
  press("Link another device");
  // Nothing should happen, so there is no condition to wait for. The loop is drained first,
  // otherwise the zero counts could just mean that the work had not run yet.
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(showRequests_, 0);
  EXPECT_TRUE(linkOpens_.empty());
  EXPECT_FALSE(statusNotifier().snoozed());
}

TEST_F(E2eKeyMismatchWarningTest, TheBannerOpensKeySettingsOrTheLinkScanAndWarnsOfARefusedSenderKey) {
  setStatus({"Amber Otter", "Amber Otter", true, false, true});
  auto* banner = Gtk::make_managed<E2eKeyMismatchBanner>(container_, "c1", actions());
  auto* other = Gtk::make_managed<E2eKeyMismatchBanner>(container_, "c2", actions());
  page_->pack_start(*banner, Gtk::PACK_SHRINK);
  page_->pack_start(*other, Gtk::PACK_SHRINK);
  page_->show_all();
  EXPECT_FALSE(banner->shown());
  // The sender warning belongs to one conversation, so the banner of c2 stays hidden. The key
  // status set below is shared, and there both banners show.
  raiseE2eSenderWarning(container_, "c1");
  EXPECT_TRUE(banner->shown());
  EXPECT_FALSE(other->shown());
  // rfind with position 0 can match only at the very start, so a result of 0 means the text begins
  // with this sentence. What follows it is left open.
  EXPECT_EQ(banner->text().get_text().rfind("A message here was sealed with a key this device never saw your contact publish", 0), 0u);
  // Linking a device is offered for a mismatch of the own keys, not for a sender's key, so the
  // button is absent until the status changes.
  EXPECT_FALSE(banner->linkButton().get_visible());
  ASSERT_TRUE(testsupport::pumpUntilPainted(*banner));
  testsupport::screenshot(*window_, "sender_key_banner", "e2e");

  setStatus(kMismatch);
  EXPECT_TRUE(other->shown());
  EXPECT_TRUE(banner->linkButton().get_visible());
  // Both warnings now apply to c1, and the mismatch takes the text over from the sender warning.
  EXPECT_EQ(banner->text().get_text().rfind("Keys must match", 0), 0u) << "the device key comes first";
  banner->activateText();
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(keySettingsOpens_, 1);
  banner->linkButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return !linkOpens_.empty(); }));
  EXPECT_EQ(showRequests_, 1);
  EXPECT_EQ(linkOpens_, std::vector<bool>{true});
}

// The banner names what happened, and a conversation keeps the heaviest of what it met.
TEST_F(E2eKeyMismatchWarningTest, TheSenderBannerNamesWhatHappenedAndKeepsTheHeaviest) {
  setStatus({"Amber Otter", "Amber Otter", true, false, true});
  auto* banner = Gtk::make_managed<E2eKeyMismatchBanner>(container_, "c1", actions());
  page_->pack_start(*banner, Gtk::PACK_SHRINK);
  page_->show_all();
  struct Step {
    // shownStart is what the banner says after this warning and the ones before it, so it can
    // belong to an earlier kind.
    E2eSenderWarningKind raised;
    const char* shownStart;
  };
  const std::vector<Step> steps = {
      {E2eSenderWarningKind::headerMismatch, "A message here names another key than the one that opened it"},
      {E2eSenderWarningKind::reflected, "The server sent back one of your own messages"},
      {E2eSenderWarningKind::unknownKey, "The server sent back one of your own messages"},  // lighter: kept
  };
  // The steps share one conversation and build on each other, so their order matters: reflected
  // replaces headerMismatch, and unknownKey then fails to replace reflected.
  for (const auto& step : steps) {
    raiseE2eSenderWarning(container_, "c1", step.raised);
    EXPECT_TRUE(banner->shown());
    EXPECT_EQ(banner->text().get_text().rfind(step.shownStart, 0), 0u) << banner->text().get_text();
  }
  EXPECT_FALSE(banner->linkButton().get_visible());
  for (auto kind : {E2eSenderWarningKind::unknownKey, E2eSenderWarningKind::reflected, E2eSenderWarningKind::headerMismatch})
    EXPECT_EQ(E2eKeyMismatchTexts::senderBannerText(kind, true).find("never published"), std::string::npos);
}

// The partner's new key: the notice shows only in its chat and holds the lock badge off until
// it is dismissed or the number is looked at.
TEST_F(E2eKeyMismatchWarningTest, TheKeyChangeNoticeHoldsTheLockBadgeUntilDismissedOrLookedAt) {
  int views = 0;
  std::vector<std::string> dismissed;
  // A reference to the container's notifier, which both the dismiss action and the test body write
  // to.
  auto& changes = platform::state::notifierOf(container_, e2eIdentityChangeProvider);
  E2eIdentityChangeNotice::Actions on;
  on.openSafetyNumber = [&] { ++views; };
  on.dismiss = [&]() -> platform::Task<void> {
    dismissed.push_back("c1");
    // Accepting is played by storing a record for c1 without the key change. The notice hides
    // because of that new record, not because of the click itself.
    E2ePartnerRecord accepted;
    accepted.partnerUserId = "u2";
    changes.show("c1", accepted);
    co_return;
  };
  // Both notices get the same actions and differ only in the conversation they watch.
  auto* notice = Gtk::make_managed<E2eIdentityChangeNotice>(container_, "c1", on);
  auto* other = Gtk::make_managed<E2eIdentityChangeNotice>(container_, "c2", on);
  page_->pack_start(*notice, Gtk::PACK_SHRINK);
  page_->pack_start(*other, Gtk::PACK_SHRINK);
  page_->show_all();
  EXPECT_FALSE(notice->shown());
  EXPECT_TRUE(e2eLockBadgeAllowed(container_, "c1"));

  E2ePartnerRecord changed;
  changed.partnerUserId = "u2";
  // The change is built from two published lists: first the old key alone, then the new key beside
  // it. The record now holds a difference to report.
  e2eNotePublishedIdentities(changed, "u2", {"old-key"}, std::nullopt);
  e2eNotePublishedIdentities(changed, "u2", {"new-key", "old-key"}, std::nullopt);
  changes.show("c1", changed);
  EXPECT_TRUE(notice->shown());
  EXPECT_FALSE(other->shown());
  // The badge is held off per conversation: c1 loses it while c2, whose record was not touched,
  // keeps it.
  EXPECT_FALSE(e2eLockBadgeAllowed(container_, "c1"));
  EXPECT_TRUE(e2eLockBadgeAllowed(container_, "c2"));
  EXPECT_EQ(notice->text().get_text().rfind("The safety number changed", 0), 0u);
  EXPECT_EQ(E2eIdentityChangeTexts::body(true).rfind("A biztonsági szám megváltozott", 0), 0u);
  ASSERT_TRUE(testsupport::pumpUntilPainted(*notice));
  testsupport::screenshot(*window_, "identity_change_notice", "e2e");

  // The view action here only counts. The notice must not hide itself on this click, as opening
  // the page is no acceptance yet.
  notice->viewButton().clicked();
  EXPECT_EQ(views, 1);
  EXPECT_TRUE(notice->shown()) << "only looking at the number itself accepts the key";
  notice->dismissButton().clicked();
  // Dismissing runs as a task, so the notice is polled and not checked right after the click.
  ASSERT_TRUE(pumpUntilDone([&] { return !notice->shown(); }));
  EXPECT_EQ(dismissed, std::vector<std::string>{"c1"});
  EXPECT_TRUE(e2eLockBadgeAllowed(container_, "c1"));
}

}  // namespace
