/*
 * Checks the key screen with a status set by hand and recording actions in place of a server. A
 * test sets the nickname status, shows the screen, releases the held refresh and waits until
 * loading ends; the banner, the nickname's style and the link row then have to follow from that
 * status. A refresh stays pending until the fixture's completer is completed, which lets a test
 * look at the screen while it is still loading. A separate test checks the mismatch text alone, in
 * both languages.
 */
#include "application/screens/e2e/settings_e2e_key_screen.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "platform/async/async.h"
#include "platform/state/state.h"
#include "application/widgets/kit/app_theme.h"
#include "support/gui_helpers.h"
#include "support/label_contrast.h"
#include "support/on_scope_exit.h"

using namespace vantrel;
using testsupport::pumpUntilDone;

namespace {

class SettingsE2eKeyScreenTest : public testsupport::GuiTest {
 protected:
  // Actions that record what the screen asked for; refresh completes when the test says so.
  SettingsE2eKeyScreen::Actions actions() {
    SettingsE2eKeyScreen::Actions a;
    a.refresh = [this]() -> platform::Task<bool> {
      // Counted before the wait, so a test can see that a refresh has started while it is still
      // held.
      ++refreshes_;
      co_await gate_->task();
      co_return true;
    };
    a.sendShowRequest = [this]() -> platform::Task<void> {
      ++showRequests_;
      throw std::runtime_error("Not connected");
      // Never reached, but it makes the lambda a coroutine. Without it the exception would leave
      // the call itself instead of coming out of the awaited task.
      co_return;
    };
    a.openLinkDevice = [this](bool sent) -> platform::Task<void> {
      linkOpenedWithRequest_ = sent;
      co_return;
    };
    return a;
  }
  void setStatus(E2eKeyNicknameStatus s) { platform::state::notifierOf(container_, e2eKeyNicknameStatusProvider).set(std::move(s)); }
  // Lets the refresh now waiting finish and puts a new completer in place. A refresh that starts
  // later waits on the new one, so it needs a release of its own.
  void releaseRefresh() {
    gate_->complete();
    gate_ = std::make_unique<platform::Completer<void>>();
  }

  void TearDown() override {
    // Whatever still waits on the refresh ends with the screen.
    releaseRefresh();
    // Runs after the release, so a refresh that was still waiting gets its completion before the
    // base class takes the window and container down.
    testsupport::GuiTest::TearDown();
  }

  std::unique_ptr<platform::Completer<void>> gate_ = std::make_unique<platform::Completer<void>>();
  int refreshes_ = 0;
  int showRequests_ = 0;
  // Empty means the link page was not opened; a value tells whether it was opened with a request.
  // A plain bool could not tell "not opened" from "opened without one".
  std::optional<bool> linkOpenedWithRequest_;
};

TEST_F(SettingsE2eKeyScreenTest, ProgressUntilTheFirstRefreshThenTheNickname) {
  auto* screen = Gtk::make_managed<SettingsE2eKeyScreen>(container_, actions());
  window_->add(*screen);
  window_->set_default_size(420, 640);
  window_->show_all();
  // Checked without pumping: showing the screen is enough to start the first refresh.
  EXPECT_EQ(refreshes_, 1);
  EXPECT_TRUE(screen->progressShown());
  // Set while the refresh is held, so the nickname is in place when loading ends. In these tests
  // the first two flags go with the banner: false and false give unpublished, true and true
  // mismatch, true and false match.
  setStatus({"Amber Otter", std::nullopt, false, false, true});
  releaseRefresh();
  ASSERT_TRUE(pumpUntilDone([&] { return !screen->loading(); }));
  EXPECT_FALSE(screen->progressShown());
  EXPECT_EQ(screen->deviceNickname().get_text(), "Amber Otter");
  EXPECT_EQ(screen->banner(), SettingsE2eKeyScreen::Banner::unpublished);
  EXPECT_FALSE(screen->accountNickname().get_visible());
}

TEST_F(SettingsE2eKeyScreenTest, MismatchShowsBothNicknamesAndLinkingSendsTheRequestFirst) {
  // Here the status is known before the screen is built, yet the screen still loads until its
  // refresh is released.
  setStatus({"Amber Otter", "Cobalt Heron", true, true, true});
  auto* screen = Gtk::make_managed<SettingsE2eKeyScreen>(container_, actions());
  window_->add(*screen);
  window_->set_default_size(420, 760);
  window_->show_all();
  releaseRefresh();
  ASSERT_TRUE(pumpUntilDone([&] { return !screen->loading(); }));
  EXPECT_EQ(screen->banner(), SettingsE2eKeyScreen::Banner::mismatch);
  EXPECT_TRUE(screen->accountNickname().get_visible());
  EXPECT_EQ(screen->accountNickname().get_text(), "Cobalt Heron");
  EXPECT_EQ(screen->bannerBody().get_text(),
            "This device is Amber Otter, but your account key is Cobalt Heron. Keys must match on every device or "
            "encrypted chats and backups won\u2019t stay consistent. Sync now with Link a device or Recovery.");
  EXPECT_TRUE(screen->deviceNickname().get_style_context()->has_class("mismatch"));
  ASSERT_TRUE(pumpUntilDone([&] { return screen->get_mapped(); }));
  testsupport::pumpUntilPainted(*screen);
  testsupport::screenshot(*window_, "e2e_key_mismatch", "e2e");
  {
    // The same page in the dark theme: every text reads on its panel.
    AppTheme::dark().apply();
    // Brings the light theme back at the end of the block, also when the ASSERT below returns
    // early.
    const testsupport::OnScopeExit light([] { AppTheme::light(false).apply(); });
    ASSERT_TRUE(testsupport::pumpUntilPainted(*screen));
    EXPECT_EQ(testsupport::unreadableLabels(*window_), std::vector<std::string>{});
    testsupport::screenshot(*window_, "e2e_key_mismatch_dark", "e2e");
  }
  EXPECT_EQ(testsupport::iconsMissingFromTheme(screen), std::vector<std::string>{});
  const Gtk::Widget* linkIcon = screen->bannerAction().get_image();
  ASSERT_NE(linkIcon, nullptr);
  EXPECT_TRUE(linkIcon->get_mapped()) << "the action's icon is drawn beside its label";

  // The request fails (no connection): the link page opens anyway, then the screen refreshes.
  screen->linkRow().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return linkOpenedWithRequest_.has_value(); }));
  EXPECT_EQ(showRequests_, 1);
  // The request threw, yet the flag is true: it says that a request was made, not that it arrived.
  EXPECT_TRUE(*linkOpenedWithRequest_);
  // The second refresh waits on the completer made by the first release, so it has to be released
  // again before loading can end.
  ASSERT_TRUE(pumpUntilDone([&] { return refreshes_ == 2; }));
  releaseRefresh();
  ASSERT_TRUE(pumpUntilDone([&] { return !screen->loading(); }));
}

TEST_F(SettingsE2eKeyScreenTest, MatchingKeysShowTheGreenNicknameAndLinkWithoutRequest) {
  setStatus({"Amber Otter", "Amber Otter", true, false, true});
  auto* screen = Gtk::make_managed<SettingsE2eKeyScreen>(container_, actions());
  window_->add(*screen);
  window_->show_all();
  releaseRefresh();
  ASSERT_TRUE(pumpUntilDone([&] { return !screen->loading(); }));
  EXPECT_EQ(screen->banner(), SettingsE2eKeyScreen::Banner::match);
  EXPECT_TRUE(screen->deviceNickname().get_style_context()->has_class("match"));
  screen->linkRow().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return linkOpenedWithRequest_.has_value(); }));
  // With matching keys no request is made, so the page opens with false and the request count
  // stays at 0.
  EXPECT_FALSE(*linkOpenedWithRequest_);
  EXPECT_EQ(showRequests_, 0);
  releaseRefresh();
  ASSERT_TRUE(pumpUntilDone([&] { return !screen->loading(); }));
}

}  // namespace

// The mismatch line names the account's key when the server gives its name, and says only that
// it differs when it does not.
TEST(SettingsE2eKeyTexts, TheMismatchLineWithAndWithoutTheAccountKeysName) {
  E2eKeyNicknameStatus named{"Amber Otter", "Cobalt Heron", true, true, true};
  // Differs from the first status only in the missing account nickname.
  E2eKeyNicknameStatus unnamed{"Amber Otter", std::nullopt, true, true, true};
  EXPECT_NE(E2eKeyScreenTexts::mismatchBody(named, false).find("your account key is Cobalt Heron. "), std::string::npos);
  for (bool hu : {false, true}) {
    const std::string line = E2eKeyScreenTexts::mismatchBody(unnamed, hu);
    // An empty name put into the sentence would leave "key is ." or a colon followed by " .".
    // Neither may appear in English or Hungarian, so the unnamed case needs a wording of its own.
    EXPECT_EQ(line.find(" ."), std::string::npos) << line;
    EXPECT_EQ(line.find(": ."), std::string::npos) << line;
  }
  EXPECT_NE(E2eKeyScreenTexts::mismatchBody(unnamed, false).find("your account key is a different one."), std::string::npos);
}
