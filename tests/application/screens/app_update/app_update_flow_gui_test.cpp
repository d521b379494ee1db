// The update's road under Xvfb against the devserver, by real clicks: the home card starts the
// download and shows its progress, opens the page while it runs, and the page offers the
// restart; a server minimum above this build puts the forced page up on the running app, and
// its Download leads the same way. Pictures of the page (normal, forced, downloading, failed)
// in both languages and both themes.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>

#include "application/core/app_update/app_update_notifier.h"
#include "application/core/app_update/update_files.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/app_update/app_update_cards.h"
#include "application/screens/app_update/app_update_screen.h"
#include "application/screens/home/home_module_cards.h"
#include "application/screens/settings/home/settings_screen.h"
#include "platform/prefs/preferences.h"
#include "support/gui_helpers.h"
#include "support/key_events.h"
#include "support/pointer_events.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;
using nlohmann::json;

namespace {

// Looks for a part of a text within one entry at a time; a phrase split over two labels is not
// found.
bool hasText(const std::vector<std::string>& texts, const std::string& needle) {
  return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(needle) != std::string::npos; });
}

// Moves only the nearest scrolled ancestor and does nothing if there is none. The target is 40 px
// above the widget, kept within the adjustment's range: with y = 900, an upper of 1200 and a page
// size of 600, the wanted 860 becomes 600.
void scrollUpdateButtonIntoView(Gtk::Widget& w) {
  for (auto* p = w.get_parent(); p; p = p->get_parent()) {
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(p);
    if (!scroller || !scroller->get_child()) continue;
    int x = 0, y = 0;
    w.translate_coordinates(*scroller->get_child(), 0, 0, x, y);
    auto adj = scroller->get_vadjustment();
    adj->set_value(std::clamp<double>(y - 40, adj->get_lower(), adj->get_upper() - adj->get_page_size()));
    return;
  }
}

// Fixture for the whole update flow. The downloads folder, the skipped-build preference, the
// language and the theme can all outlast a single test, so they are cleared or put back around
// each one. The server's own settings are not restored here.
class AppUpdateFlowGuiTest : public testsupport::HomeGuiFixture {
 protected:
  // Downloads of an earlier test of this process would be found verified on disk.
  void SetUp() override {
    // Emptied before the base SetUp, so nothing the fixture starts can find an old archive.
    std::filesystem::remove_all(update_files::updatesDir());
    testsupport::HomeGuiFixture::SetUp();
  }
  void TearDown() override {
    std::filesystem::remove_all(update_files::updatesDir());
    platform::prefs::Preferences::instance().remove(kAppUpdateSkippedBuildPref);
    // Waits for the language change to finish, because the base TearDown follows and the change
    // works on the container.
    platform::blockOn(platform::state::notifierOf(container_, appLanguageProvider).setLanguage(AppLanguage::en));
    platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);
    testsupport::HomeGuiFixture::TearDown();
  }
  // Reads the provider anew on each call. The waits call it inside their lambdas, so they see each
  // new phase instead of a kept one.
  const AppUpdateSnapshot& snap() { return container_.read(appUpdateProvider); }
  AppUpdateScreen* visibleUpdatePage() {
    AppUpdateScreen* page = nullptr;
    // The cast is repeated on each turn, as the visible page may change while pumping; it gives
    // null while another kind of page is on top. Callers check the result, since EXPECT does not
    // stop them.
    EXPECT_TRUE(pumpUntilDone([&] { return (page = dynamic_cast<AppUpdateScreen*>(app_->visiblePage())) && page->get_mapped(); }));
    return page;
  }
  // Clicks the page's button of that name once it is there, in view and painted.
  void press(AppUpdateScreen& page, const std::string& name) {
    Gtk::Button* b = nullptr;
    // Looked up by name on each turn, so a button that appears only with a later phase is still
    // found. A failed ASSERT in this helper ends only the helper; the test goes on to its next
    // wait.
    ASSERT_TRUE(pumpUntilDone([&] { return (b = page.button(name)) && b->is_sensitive(); })) << name;
    scrollUpdateButtonIntoView(*b);
    // The scrolling must have been laid out and painted before the click, which is aimed at the
    // button's place in the window.
    ASSERT_TRUE(pumpUntilIdle() && testsupport::pumpUntilPainted(*b));
    testsupport::clickWidget(GTK_WIDGET(b->gobj()));
  }
  // Saves the page as name_light and name_dark and ends in the light theme, so calls can follow
  // one another. Each switch waits until the app has applied the theme, or the picture could still
  // show the old one.
  void pictures(const std::string& name) {
    ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
    testsupport::screenshot(*window_, name + "_light", "app_update");
    platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
    ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
    testsupport::screenshot(*window_, name + "_dark", "app_update");
    platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);
    ASSERT_TRUE(pumpUntilDone([&] { return !app_->darkThemeApplied(); }));
  }
};

TEST_F(AppUpdateFlowGuiTest, TheHomeCardDownloadsWithItsProgressLineAndThePageOffersTheRestart) {
  layout(AppLayoutPreference::mobile);
  window_->set_default_size(420, 900);
  const auto offer = server_->call("POST", "/api/dev/downloads", {{"offer", true}});
  // Stays 0 if the server lists no Linux release of this build. The check below then stops the
  // test, as the hold point is worked out from this size.
  std::int64_t size = 0;
  for (const auto& r : offer["releases"])
    if (r["platform"] == "linux" && r["buildNumber"] == 20803) size = r["sizeBytes"].get<std::int64_t>();
  ASSERT_GT(size, 0);
  signIn("demo1@example.com");
  auto& home = showHome();
  AppUpdateHomeCard* card = nullptr;
  // The card shows up only after the app has learned of the offer, so it is searched for again on
  // each turn until it is mapped.
  ASSERT_TRUE(pumpUntilDone([&] { return (card = testsupport::findWidget<AppUpdateHomeCard>(&home, [](AppUpdateHomeCard&) { return true; })) && card->get_mapped(); }));
  EXPECT_EQ(card->title(), "Update available");
  EXPECT_EQ(card->line(), "v2.8.3-261220 \u00b7 3.0 MB");
  EXPECT_TRUE(card->skipButton().get_visible());

  // A tap on the offer downloads; the body waits at 30 % so the progress can be looked at.
  server_->call("POST", "/api/dev/downloads", {{"holdAtBytes", size * 3 / 10}});
  ASSERT_TRUE(testsupport::pumpUntilPainted(*card));
  testsupport::clickWidget(GTK_WIDGET(card->gobj()));
  // The hold point multiplies before it divides, since 3 / 10 alone would be 0 in integers. It
  // also rounds down: a size of 1001 holds at 300 bytes, a share of 0.2997, so the wait accepts
  // anything from 0.29.
  ASSERT_TRUE(pumpUntilDone([&] { return snap().phase == AppUpdatePhase::downloading && snap().progress() >= 0.29; }));
  // The call to rfind with position 0 tests for a prefix. What follows the percentage depends on
  // the transfer, so only its separators are checked further down.
  ASSERT_TRUE(pumpUntilDone([&] { return card->progressLine().rfind("30% \u00b7 ", 0) == 0; })) << card->progressLine();
  EXPECT_EQ(card->title(), "Downloading update\u2026");
  EXPECT_FALSE(card->skipButton().get_visible());
  EXPECT_NEAR(card->barFraction(), 0.3, 0.01);
  // The fraction above is the card's own value; this finds the actual GTK bar to prove that it is
  // on screen.
  auto* bar = testsupport::findWidget<Gtk::ProgressBar>(card, [](Gtk::ProgressBar&) { return true; });
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return bar->get_mapped(); })) << "the bar is drawn, not only set";
  EXPECT_NE(card->progressLine().find(" / "), std::string::npos);
  EXPECT_NE(card->progressLine().find(" \u00b7 ETA "), std::string::npos);
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "home_card_downloading_light", "app_update");

  // During the download a tap opens the page, which shows the same progress.
  testsupport::clickWidget(GTK_WIDGET(card->gobj()));
  auto* page = visibleUpdatePage();
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->forced());
  EXPECT_TRUE(page->button("AppUpdateCancel"));
  EXPECT_FALSE(page->button("AppUpdateSkip"));
  auto texts = page->shownTexts();
  EXPECT_TRUE(hasText(texts, "Downloading update\u2026"));
  EXPECT_TRUE(hasText(texts, "30%"));
  EXPECT_TRUE(hasText(texts, "What's new"));
  EXPECT_FALSE(hasText(texts, "no longer supported")) << "the normal page never shows the forced notice";
  pictures("downloading_en");

  // A null lifts the hold and lets the rest of the archive through. The restart button is the sign
  // that the download has finished.
  server_->call("POST", "/api/dev/downloads", {{"holdAtBytes", nullptr}});
  ASSERT_TRUE(pumpUntilDone([&] { return page->button("AppUpdateRestart") != nullptr; }));
  // The texts are a copy from the time of the call, so they are read again after the phase has
  // changed.
  texts = page->shownTexts();
  EXPECT_TRUE(hasText(texts, "Ready to restart"));
  EXPECT_TRUE(hasText(texts, "100%") == false) << "no progress card once the archive waits";
  ASSERT_TRUE(snap().localFilePath);
  EXPECT_TRUE(hasText(texts, *snap().localFilePath));
}

TEST_F(AppUpdateFlowGuiTest, AServerMinimumAboveThisBuildPutsTheForcedPageUpAndItsDownloadLeadsOn) {
  server_->call("POST", "/api/dev/downloads", {{"offer", true}});
  signIn("demo1@example.com");
  showHome();
  // The minimum is changed through a separate login, not through the app, so the running app can
  // learn of it only from the server.
  const auto admin = server_->login("demo1@example.com")["accessToken"].get<std::string>();
  server_->call("PATCH", "/api/admin/feature-flags", {{"minClientVersion", "2.8.3"}}, admin);
  // No step of the test opens this page; it has to come up by itself over the home.
  auto* page = visibleUpdatePage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->forced()) << "app_config_updated reached the running app";
  // The forced page can be up before the offer is known, so Download gets its own wait. On a
  // timeout the message prints the phase, the error and the shown texts, which tell a failed check
  // from a slow one.
  ASSERT_TRUE(pumpUntilDone([&] { return page->button("AppUpdateDownload") != nullptr; }))
      << static_cast<int>(snap().phase) << " " << snap().errorMessage.value_or("") << " "
      << testing::PrintToString(page->shownTexts());
  auto texts = page->shownTexts();
  EXPECT_TRUE(hasText(texts, "This version of Vantrel is no longer supported."));
  // Each way round the update has to be absent: no skipping, no automatic download setting and no
  // back arrow.
  EXPECT_FALSE(page->button("AppUpdateSkip"));
  EXPECT_EQ(page->autoDownloadRow(), nullptr);
  EXPECT_FALSE(page->button("appBarBackButton"));
  testsupport::pressKey(*window_, GDK_KEY_Escape);
  ASSERT_TRUE(pumpUntilIdle());
  // Compares the pointer, so closing this page and opening an equal one would fail as well.
  EXPECT_EQ(app_->visiblePage(), page) << "back does nothing";
  pictures("forced_en");
  press(*page, "AppUpdateDownload");
  ASSERT_TRUE(pumpUntilDone([&] { return page->button("AppUpdateRestart") != nullptr; }));
  // Having the archive ready does not lift the block; the running build is still below the
  // minimum.
  EXPECT_TRUE(page->forced());
  // TearDown leaves the server's flags alone, so the test withdraws its minimum itself.
  server_->call("PATCH", "/api/admin/feature-flags", {{"minClientVersion", nullptr}}, admin);
}

TEST_F(AppUpdateFlowGuiTest, ThePageInBothLanguagesNormalAndFailed) {
  // With the wrong checksum the download itself runs through and fails at the verification, so the
  // page ends at the error card and not at the restart.
  server_->call("POST", "/api/dev/downloads", {{"offer", true}, {"wrongChecksum", true}});
  signIn("demo1@example.com");
  showHome();
  // The settings' entry carries a dot while an update is on offer.
  pushAppPage(appNavigator(), AppPage{"SettingsScreen", {}}).detach();
  SettingsScreen* settings = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (settings = dynamic_cast<SettingsScreen*>(app_->visiblePage())) != nullptr; }));
  // Waits for the phase and the dot together, since the offer may arrive after the settings page
  // has opened.
  ASSERT_TRUE(pumpUntilDone([&] { return snap().phase == AppUpdatePhase::updateAvailable && settings->showsUpdateDot(); }));
  popToHome(appNavigator());
  for (const bool hungarian : {false, true}) {
    SCOPED_TRACE(hungarian ? "Hungarian" : "English");
    // The language is set and awaited before the page is pushed, so its texts are built in the
    // right one.
    platform::blockOn(platform::state::notifierOf(container_, appLanguageProvider)
                          .setLanguage(hungarian ? AppLanguage::hu : AppLanguage::en));
    pushAppPage(appNavigator(), AppPage{"AppUpdateScreen", {}}).detach();
    auto* page = visibleUpdatePage();
    ASSERT_NE(page, nullptr);
    // In the Hungarian round this follows the failed download of the English one, so it also shows
    // that a failure leaves the update open to another try.
    ASSERT_TRUE(pumpUntilDone([&] { return page->button("AppUpdateDownload") != nullptr; }));
    const std::string lang = hungarian ? "hu" : "en";
    auto texts = page->shownTexts();
    EXPECT_TRUE(hasText(texts, hungarian ? "Alkalmazásfrissítések" : "App updates"));
    EXPECT_TRUE(hasText(texts, hungarian ? "Telepített verzió" : "Installed version"));
    EXPECT_TRUE(hasText(texts, hungarian ? "Újdonságok" : "What's new"));
    EXPECT_TRUE(hasText(texts, hungarian ? "Frissítések automatikus letöltése" : "Download updates automatically"));
    // "In this version" starts closed and opens from its header.
    ASSERT_NE(page->installedChangelog(), nullptr);
    EXPECT_FALSE(page->installedChangelog()->expanded());
    // Emits the header's signal directly instead of clicking with the pointer, so the section is
    // open as soon as the call returns. The pictures below show it open.
    page->installedChangelog()->header().clicked();
    EXPECT_TRUE(page->installedChangelog()->expanded());
    pictures("normal_" + lang);

    press(*page, "AppUpdateDownload");
    // Found by its widget name, which is the same in both languages; the translated texts are
    // checked afterwards.
    ASSERT_TRUE(pumpUntilDone([&] { return testsupport::findWidget<Gtk::Widget>(page, [](Gtk::Widget& w) {
      return w.get_name() == "AppUpdateErrorCard";
    }) != nullptr; }));
    texts = page->shownTexts();
    EXPECT_TRUE(hasText(texts, hungarian ? "A letöltött fájl ellenőrzése sikertelen." : "Downloaded file failed verification."));
    EXPECT_TRUE(hasText(texts, hungarian ? "Frissítés sikertelen" : "Update failed"));
    pictures("failed_" + lang);
    // Closes the page, so the next round gets a new one whose section starts closed. Pumping until
    // idle finishes this before the language changes.
    popToHome(appNavigator());
    ASSERT_TRUE(pumpUntilIdle());
  }
}

}  // namespace
