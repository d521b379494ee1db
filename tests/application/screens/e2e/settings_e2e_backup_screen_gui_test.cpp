/*
 * Drives the backup screen through its rows against a dev server, then checks the toasts, the
 * questions asked and the backup that results. The fixture signs in, resets the server's e2e state
 * and puts an account service into the provider container before a screen is built. The screen's
 * confirm and clipboard ports are coroutines that write into the fixture, so a test sets the
 * answer first, clicks, then pumps the main loop until the effect shows. The last test needs
 * neither window nor server and checks only how the backup time is written.
 */
#include "application/screens/e2e/settings_e2e_backup_screen.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/chat/signed_in_user.h"
#include "application/core/data/state_inputs.h"
#include "application/core/transport/api_client.h"
#include "application/e2e/keys/identity_journal_port.h"
#include "application/e2e/portability/recovery_phrase.h"
#include "application/e2e/service/e2e_account_service.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/app_toast_view.h"
#include "platform/async/async.h"
#include "platform/state/state.h"
#include "support/devserver_fixture.h"
#include "support/gui_helpers.h"
#include "support/label_contrast.h"
#include "support/modal_queries.h"
#include "support/on_scope_exit.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::pumpUntilDone;

namespace {

using testsupport::toastText;

class SettingsE2eBackupScreenTest : public testsupport::WithDevServer<testsupport::GuiTest> {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // Both resets come before the login, because several tests rely on there being no backup at
    // the start: a leftover one would add a replace question to the first save.
    server_->call("POST", "/api/dev/e2e/reset", json::object());
    server_->call("POST", "/api/dev/e2e/portability/reset", json::object());
    auto login = server_->login("demo1@example.com");
    auto api = ApiClient::create();
    api->configure(login["accessToken"].get<std::string>(), login.value("refreshToken", std::string()));
    auto me = server_->call("GET", "/api/users/me", nullptr, login["accessToken"].get<std::string>())["user"];
    setInput(container_, apiClientInputProvider, api);
    setInput(container_, signedInUserInputProvider, std::optional<AppUser>(AppUser::fromJson(me)));
    E2eAccountService::Options options;
    options.storage = &storage_;
    // Both hooks finish at once, so the service neither waits for a realtime connection nor for an
    // outbox in these tests.
    options.ensureRealtimeOnline = []() -> platform::Task<void> { co_return; };
    options.flushOutbox = []() -> platform::Task<void> { co_return; };
    service_ = std::make_shared<E2eAccountService>(container_, options);
    platform::state::notifierOf(container_, e2eServiceProvider).set(service_);
    // Blocks until the device keys are uploaded, so the screen is built for an account that
    // already has them.
    platform::blockOn(service_->uploadDeviceKeys());
    host_ = Gtk::make_managed<AppOverlayHost>();
    window_->add(*host_);
    window_->set_default_size(480, 900);
    window_->show_all();
  }
  void TearDown() override {
    AppToast::hide();
    // The service was built on container_, so it is shut down before the base class takes its own
    // state apart.
    service_->shutdown();
    GuiTest::TearDown();
  }
  // Returns once the screen has read the last backup time, so a test's first click does not race
  // that read. The ports capture the fixture, which therefore has to outlive the screen. A timeout
  // is reported with EXPECT because ASSERT cannot be used in a function that returns a value.
  SettingsE2eBackupScreen* open() {
    SettingsE2eBackupScreen::Ports p;
    p.confirm = [this](std::string title, std::string, std::string, bool) -> platform::Task<bool> {
      // The title is recorded before the answer is given, so declined questions are counted too.
      // confirm_ is read when the question comes up, so a test has to set it before the click.
      asked_.push_back(title);
      co_return confirm_;
    };
    p.copyToClipboard = [this](std::string text) -> platform::Task<bool> {
      copied_ = text;
      co_return true;
    };
    auto* screen = Gtk::make_managed<SettingsE2eBackupScreen>(container_, p);
    host_->add(*screen);
    screen->show();
    EXPECT_TRUE(pumpUntilDone([&] { return screen->lastBackupRead(); }));
    return screen;
  }
  void type(SettingsE2eBackupScreen* s, const std::string& text) { s->phraseField().get_buffer()->set_text(text); }
  // Matches the whole toast text. A toast left over from an earlier step with the same text would
  // satisfy this at once, so tests hide it before they expect the same words again.
  bool toastIs(const std::string& text) { return pumpUntilDone([&] { return toastText() == text; }, 30000); }

  AppOverlayHost* host_ = nullptr;
  std::shared_ptr<E2eAccountService> service_;
  std::vector<std::string> asked_;
  bool confirm_ = true;
  // Stays empty until the clipboard port is called, which is how a test sees that nothing was
  // copied.
  std::optional<std::string> copied_;
};

TEST_F(SettingsE2eBackupScreenTest, GenerateShowsNumberedWordsAndAsksBeforeReplacingThem) {
  auto* screen = open();
  EXPECT_EQ(screen->generateTitle().get_text(), "Generate recovery phrase");
  screen->generateRow().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return screen->words().size() == 12; }));
  // With no words on screen there is nothing to replace, so the first generation asks no question.
  EXPECT_TRUE(asked_.empty());
  const auto chips = screen->chipTexts();
  ASSERT_EQ(chips.size(), 12u);
  // Chips count from 1 while the words count from 0: word 0 reads "1. " and word 11 reads "12. ".
  EXPECT_EQ(chips.front(), "1. " + screen->words().front());
  EXPECT_EQ(chips.back(), "12. " + screen->words().back());
  EXPECT_EQ(screen->generateTitle().get_text(), "Generate a new phrase…");
  testsupport::pumpUntilPainted(*screen);
  testsupport::screenshot(*window_, "e2e_backup_phrase", "e2e");
  {
    // The same page in the dark theme: every text reads on its panel.
    AppTheme::dark().apply();
    // The guard lives in the inner block, so the light theme comes back at its end and also when
    // an ASSERT leaves the test early.
    const testsupport::OnScopeExit light([] { AppTheme::light(false).apply(); });
    ASSERT_TRUE(testsupport::pumpUntilPainted(*screen));
    EXPECT_EQ(testsupport::unreadableLabels(*window_), std::vector<std::string>{});
    testsupport::screenshot(*window_, "e2e_backup_phrase_dark", "e2e");
  }
  // A copy taken before the declined click, to compare with what the screen holds afterwards.
  const auto words = screen->words();
  confirm_ = false;
  screen->generateRow().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return asked_.size() == 1; }));
  EXPECT_EQ(asked_.back(), "Generate a new recovery phrase?");
  EXPECT_EQ(screen->words(), words);
  // Copying is one explicit step that warns first; declined, nothing reaches the clipboard.
  screen->copyButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return asked_.size() == 2; }));
  EXPECT_EQ(asked_.back(), "Copy your recovery phrase?");
  EXPECT_FALSE(copied_);
  confirm_ = true;
  screen->copyButton().clicked();
  ASSERT_TRUE(toastIs("Recovery phrase copied"));
  // The clipboard gets the words joined as a passphrase, without the chip numbers.
  EXPECT_EQ(copied_, E2eRecoveryPhrase::wordsToPassphrase(words));
}

TEST_F(SettingsE2eBackupScreenTest, TypedPhrasesAreCheckedBeforeAnythingIsSent) {
  auto* screen = open();
  // Blank text, eleven words, and twelve words with a bad checksum. In a 12-word phrase the last
  // word carries 7 data bits and 4 checksum bits, so after eleven given words only 128 of the 2048
  // list words fit, and a twelfth "abandon" is not among them here.
  struct Case {
    std::string typed;
    std::string toast;
  } cases[] = {
      {"   ", "Enter or generate a recovery phrase first"},
      {"abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon", "That doesn't look like a valid 12-word phrase"},
      // Twelve list words whose checksum does not match: a mistyped word.
      {"abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon",
       "That doesn't look like a valid 12-word phrase"},
  };
  for (const auto& c : cases) {
    // The last two cases expect the same text, so without this the second case's toast would pass
    // the third.
    AppToast::hide();
    type(screen, c.typed);
    screen->saveRow().clicked();
    EXPECT_TRUE(toastIs(c.toast)) << c.typed;
  }
  EXPECT_FALSE(platform::blockOn(E2eBackupService(container_).lastBackupAt()));
}

TEST_F(SettingsE2eBackupScreenTest, SaveThenRestoreWithTheTypedPhrase) {
  auto* screen = open();
  const std::string phrase = "legal winner thank year wave sausage worth useful legal winner thank yellow";
  type(screen, phrase);
  screen->saveRow().clicked();
  ASSERT_TRUE(toastIs("Cloud backup saved"));
  EXPECT_TRUE(asked_.empty());  // no backup before: no replace question
  EXPECT_TRUE(screen->lastBackupLine().get_visible());
  // The prefix is 19 characters long; the time after it depends on when the test runs and is not
  // compared.
  EXPECT_EQ(screen->lastBackupLine().get_text().substr(0, 19), "Last cloud backup: ");
  EXPECT_FALSE(screen->busy());
  AppToast::hide();
  screen->saveRow().clicked();
  ASSERT_TRUE(toastIs("Cloud backup saved"));
  // Comparing the whole list shows that the two saves together asked exactly one question.
  EXPECT_EQ(asked_, std::vector<std::string>{"Replace cloud backup?"});
  AppToast::hide();
  // This phrase has twelve list words and a valid checksum, so it passes the check on typed text
  // and fails only at the restore itself.
  type(screen, "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong");
  screen->restoreRow().clicked();
  ASSERT_TRUE(toastIs("Wrong phrase or no backup found"));
  EXPECT_EQ(asked_.back(), "Restore encryption keys?");
  EXPECT_TRUE(screen->restoreRow().get_sensitive());
  AppToast::hide();
  // A restore syncs the journal at once, under the restored identity.
  int journalSyncs = 0;
  const auto before = identityJournalPort().forceSync;
  // The port is shared beyond this test and the lambda refers to the local counter, so the guard
  // below must put the old hook back. It is declared after the counter and therefore runs before
  // the counter is gone.
  identityJournalPort().forceSync = [&](platform::state::ProviderContainer&) { ++journalSyncs; };
  const testsupport::OnScopeExit restorePort([&] { identityJournalPort().forceSync = before; });
  type(screen, phrase);
  screen->restoreRow().clicked();
  ASSERT_TRUE(toastIs("Keys restored from cloud backup"));
  EXPECT_EQ(journalSyncs, 1);
}

// A phrase typed while generated words are on screen does not lock the backup; the save says
// so first, and a cancel saves nothing.
TEST_F(SettingsE2eBackupScreenTest, SavingWithWordsShownAndAnotherPhraseTypedAsksWhichLocksTheBackup) {
  auto* screen = open();
  EXPECT_TRUE(screen->phraseHintShown());
  EXPECT_EQ(screen->phraseHint(), "Enter your 12 words separated by spaces");
  screen->generateRow().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return screen->words().size() == 12; }));
  const std::string own = "legal winner thank year wave sausage worth useful legal winner thank yellow";
  type(screen, own);
  EXPECT_FALSE(screen->phraseHintShown());
  confirm_ = false;
  screen->saveRow().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return !asked_.empty(); }));
  EXPECT_EQ(asked_, std::vector<std::string>{"Save with the words shown?"});
  // Lets pending work run out first; otherwise a save still under way could be missed by the check
  // that no backup exists.
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_FALSE(platform::blockOn(E2eBackupService(container_).lastBackupAt())) << "a cancel saves nothing";
  // Agreed, the backup opens with the words shown, not with the typed phrase.
  confirm_ = true;
  screen->saveRow().clicked();
  ASSERT_TRUE(toastIs("Cloud backup saved"));
  // The two restores together show which phrase locks the backup: the typed one must fail and the
  // shown one must open it. They call the service directly, so the screen asks nothing.
  EXPECT_ANY_THROW(platform::blockOn(E2eBackupService(container_).restoreBackup(own)));
  EXPECT_NO_THROW(platform::blockOn(E2eBackupService(container_).restoreBackup(E2eRecoveryPhrase::wordsToPassphrase(screen->words()))));
  // The typed phrase equal to the words shown asks nothing more.
  asked_.clear();
  type(screen, E2eRecoveryPhrase::wordsToPassphrase(screen->words()));
  screen->saveRow().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return !asked_.empty(); }));
  EXPECT_EQ(asked_, std::vector<std::string>{"Replace cloud backup?"});
}

TEST(SettingsE2eBackupTexts, LastBackupTimeHasMillisecondsOrMicroseconds) {
  const Timestamp ms = *parseIsoTime("2026-03-01T12:00:00.250Z");
  const Timestamp us = *parseIsoTime("2026-03-01T12:00:00.250125Z");
  // Skips the 19 characters of date and time to the second, which keeps the check free of the
  // local time zone. 250000 microseconds are written as three digits, 250125 as six, so the first
  // text has 19 + 4 = 23 characters.
  EXPECT_EQ(lastCloudBackupText(ms).substr(19), ".250");
  EXPECT_EQ(lastCloudBackupText(us).substr(19), ".250125");
  EXPECT_EQ(lastCloudBackupText(ms).size(), 23u);
}

}  // namespace
