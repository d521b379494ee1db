// The read-aloud and car settings pages under Xvfb, reached from the settings home on the
// desktop, driven by real clicks: the switches and the open chat's header, a voice pack
// downloaded from the development server with its progress in the row, the car stepper's limits
// and a GPS sea-level match. Pictures in test-artifacts/settings/ (light, dark, Hungarian).
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <nlohmann/json.hpp>

#include "application/core/car_mode/car_reading_prefs.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/pets/device_location.h"
#include "application/core/read_aloud/read_aloud_service.h"
#include "application/l10n/app_localizations.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/screens/chat/chat_screen.h"
#include "application/screens/settings/home/settings_screen.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/screens/settings/read_aloud/settings_car_screen.h"
#include "application/screens/settings/read_aloud/settings_read_aloud_screen.h"
#include "application/services/read_aloud/read_aloud_private_files.h"
#include "application/services/read_aloud/voice_pack_service.h"
#include "support/pointer_events.h"
#include "support/scoped_test_prefs.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;

namespace {

// A location service that answers one altitude.
struct ReadAloudGuiFixedLocation : DeviceLocationSource {
  // Set by the test before the page asks for a fix.
  double altitude = 0;
  // Fills in the altitude alone and leaves the other fields of the fix at their defaults, so the
  // sea-level match must manage with that one value.
  platform::Task<PositionFix> currentFix() override {
    PositionFix f;
    f.altitude = altitude;
    co_return f;
  }
  // Never reports a position; the empty subscription has nothing to cancel.
  platform::Subscription watch(std::function<void(const PositionFix&)>) override { return {}; }
};

// Each test starts signed in on the home screen, with voices and read-aloud files kept in the
// fixture's own folder. Pages are opened and switched by real pointer clicks, while the accessors
// below read the resulting state.
class ReadAloudSettingsGuiTest : public testsupport::HomeGuiFixture {
 protected:
  void SetUp() override {
    HomeGuiFixture::SetUp();
    // Both folders are redirected before the home is shown, so no part of the app can look for its
    // files in the usual place first.
    setReadAloudVoicesRootForTesting(dir_.path() / "voices");
    ReadAloudPrivateFiles::setRootForTesting(dir_.path() / "read_aloud");
    layout(AppLayoutPreference::mobile);
    window_->set_default_size(420, 900);
    signIn("demo1@example.com");
    showHome();
  }
  void TearDown() override {
    HomeGuiFixture::TearDown();
    // The overrides outlive the fixture unless they are cleared, and would leave later tests
    // pointing at this test's folder. The base is torn down first, while they still hold.
    setReadAloudVoicesRootForTesting({});
    ReadAloudPrivateFiles::setRootForTesting({});
  }
  // Waits until a page of type P is on top and mapped. After a timeout it has recorded a failure
  // and may return nullptr, so callers check the result.
  template <class P>
  P* waitForTop() {
    P* page = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] { return (page = dynamic_cast<P*>(app_->visiblePage())) != nullptr && page->get_mapped(); }));
    return page;
  }
  template <class P>
  P* openFromSettingsHome() {
    pushAppPage(appNavigator(), AppPage{"SettingsScreen", {}}).detach();
    auto* home = waitForTop<SettingsScreen>();
    if (!home) return nullptr;
    auto* row = home->row(std::string(P::kPageType));
    EXPECT_NE(row, nullptr) << "the settings home offers the page on the desktop";
    if (!row) return nullptr;
    // A click at the widget and not a call of tap(), so a row that is covered or takes no input
    // would fail here.
    testsupport::clickWidget(GTK_WIDGET(row->gobj()));
    return waitForTop<P>();
  }
  // Pumps until idle after the click, so callers can check its effects on the next line. A widget
  // that never gets mapped fails only this helper, and the test goes on.
  void click(Gtk::Widget& w) {
    ASSERT_TRUE(pumpUntilDone([&] { return w.get_mapped(); }));
    testsupport::clickWidget(GTK_WIDGET(w.gobj()));
    ASSERT_TRUE(pumpUntilIdle());
  }
  void shot(const std::string& name) {
    ASSERT_TRUE(pumpUntilIdle());
    ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
    testsupport::screenshot(*window_, name, "settings");
  }
  void dark(bool on) {
    platform::state::notifierOf(container_, appThemeModeProvider).setMode(on ? AppThemeMode::dark : AppThemeMode::light);
  }
  // Reads the provider on each call; use it afresh after a change instead of keeping the
  // reference.
  const ReadAloudPrefs& aloud() { return container_.read(readAloudSettingsProvider); }
  const CarReadingPrefs& carPrefs() { return container_.read(carReadingPrefsProvider); }
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
};

TEST_F(ReadAloudSettingsGuiTest, SwitchesChangeTheOpenChatsHeaderAtOnce) {
  std::string peer;
  // Kept in a variable of its own because the loop below runs over a part of it; looping over a
  // part of the temporary reply would leave the loop with a destroyed object.
  const auto users = server_->call("GET", "/api/users", nullptr, token_);
  for (const auto& u : users["users"])
    if (u["email"] == "demo2@example.com") peer = u["id"];
  const std::string group = server_->call("POST", "/api/conversations/group",
                                          {{"name", "Readers"}, {"memberIds", {peer}}}, token_)["conversation"]["id"];
  // The group was made directly on the server, so the app has to reload its list before it can
  // open the chat.
  platform::blockOn(platform::state::notifierOf(container_, conversationsProvider).refreshList());
  pushChatPage(appNavigator(), group).detach();
  auto* chat = waitForTop<ChatScreen>();
  ASSERT_NE(chat, nullptr);
  EXPECT_FALSE(chat->readAloudButton().get_visible());

  // The chat stays in the stack below the settings, so its pointer remains usable for the header
  // checks that follow.
  auto* page = openFromSettingsHome<SettingsReadAloudScreen>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->pageTitle(), "Read aloud");
  // Off: the icon and highlight switches show their values and take no input.
  EXPECT_FALSE(page->chatIconSwitch().enabled());
  shot("read_aloud_off");
  click(page->enabledSwitch().toggle());
  EXPECT_TRUE(aloud().enabled);
  // The click has to reach the stored preference as well as the provider.
  EXPECT_EQ(prefs_.prefs().getBool("read_aloud_enabled"), std::optional<bool>(true));
  EXPECT_TRUE(page->chatIconSwitch().enabled());
  click(page->chatIconSwitch().toggle());
  EXPECT_TRUE(aloud().showChatIcon);
  EXPECT_TRUE(chat->readAloudButton().get_visible()) << "the chat below shows the icon at once";
  click(page->chatIconSwitch().toggle());
  EXPECT_FALSE(chat->readAloudButton().get_visible());
  // Tiles count from 0, so this is the fourth one.
  page->languagePicker().tapTile(3);
  EXPECT_EQ(aloud().languageMode, std::optional<std::string>("detectPerMessage"));
  EXPECT_EQ(page->packSubtitle(0), "Not downloaded — tap to install (~65 MB)");
  shot("read_aloud_on");
  dark(true);
  shot("read_aloud_on_dark");
  dark(false);
}

TEST_F(ReadAloudSettingsGuiTest, AVoicePackDownloadsWithItsProgressInTheRow) {
  // The slow variant of the packs keeps the download running long enough to check and picture its
  // progress.
  prefs_.prefs().setString(kVoicePackBaseUrlKey, server_->url() + "/dev/voice-packs/slow/");
  // The checksums come from the same server as the packs, so that its files are accepted. The
  // preference holds text, hence the dump.
  prefs_.prefs().setString(kVoicePackChecksumsKey, server_->call("GET", "/dev/voice-packs/checksums.json").dump());
  auto* page = openFromSettingsHome<SettingsReadAloudScreen>();
  ASSERT_NE(page, nullptr);
  click(page->packRow(0));
  // Waits for a figure other than 5%, so that the row has been seen to report progress beyond that
  // one text.
  ASSERT_TRUE(pumpUntilDone([&] { return page->packSubtitle(0).rfind("Downloading… ", 0) == 0 && page->packSubtitle(0) != "Downloading… 5%"; }));
  EXPECT_FALSE(page->packRow(0).is_sensitive());
  shot("read_aloud_downloading");
  // A second pack while the first runs: refused with the failure toast, the first goes on.
  page->packRow(1).tap();
  ASSERT_TRUE(pumpUntilDone([&] { return page->packSubtitle(0) == "Downloaded — ready offline"; }));
  // The refused tap left no trace: the second pack is neither installed nor queued behind the
  // first.
  EXPECT_EQ(page->packSubtitle(1), "Not downloaded — tap to install (~65 MB)");
  // Looks past the row's text and asks whether the pack itself is installed.
  EXPECT_TRUE(isVoicePackInstalled("vits-piper-hu_HU-berta-medium"));
  EXPECT_FALSE(page->packRow(0).is_sensitive()) << "an installed pack cannot be tapped";
  shot("read_aloud_installed");
}

TEST_F(ReadAloudSettingsGuiTest, TheHungarianPagesUseTheirTexts) {
  // Switched before the page is opened, so its texts are built in Hungarian from the start.
  platform::blockOn(platform::state::notifierOf(container_, appLanguageProvider).setLanguage(AppLanguage::hu));
  auto* page = openFromSettingsHome<SettingsReadAloudScreen>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->pageTitle(), "Felolvasás");
  EXPECT_EQ(page->packSubtitle(0), "Nincs letöltve — koppints a telepítéshez (~65 MB)");
  shot("read_aloud_hu");
  // Leaves the read-aloud page; the next call then pushes a settings home of its own.
  popAppRoute(appNavigator());
  auto* car = openFromSettingsHome<SettingsCarScreen>();
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->pageTitle(), "Autó");
  shot("car_hu");
  dark(true);
  shot("car_hu_dark");
  dark(false);
}

TEST_F(ReadAloudSettingsGuiTest, TheCarStepperStopsAtItsLimitsAndGpsSetsTheSeaLevelOffset) {
  auto location = std::make_shared<ReadAloudGuiFixedLocation>();
  location->altitude = 123.5;
  // Installed before the page opens, so the GPS button finds this source.
  platform::state::notifierOf(container_, deviceLocationSourceProvider).set(location);
  auto* page = openFromSettingsHome<SettingsCarScreen>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->offsetText(), "0 m");
  // There is nothing to reset at 0.
  EXPECT_FALSE(page->resetButton().is_sensitive());
  shot("car_light");
  dark(true);
  shot("car_dark");
  dark(false);
  click(page->stepButton(0));  // -1
  EXPECT_EQ(page->offsetText(), "-1 m");
  // Set directly to just below the limit, which spares the test a long row of clicks.
  platform::state::notifierOf(container_, carReadingPrefsProvider).setAltitudeOffsetMeters(198);
  ASSERT_TRUE(pumpUntilIdle());
  click(page->stepButton(2));  // +5 stops at 200
  // 198 + 5 would be 203; the step is cut to 200 and not refused.
  EXPECT_EQ(carPrefs().altitudeOffsetMeters, 200);
  EXPECT_EQ(page->offsetText(), "+200 m");
  // At the upper limit both buttons that step up are blocked, while stepping down stays possible.
  EXPECT_FALSE(page->stepButton(2).is_sensitive());
  EXPECT_FALSE(page->stepButton(3).is_sensitive());
  EXPECT_TRUE(page->stepButton(0).is_sensitive());
  click(page->gpsButton());
  ASSERT_TRUE(pumpUntilDone([&] { return !page->gpsBusy(); }));
  // The offset cancels the measured altitude: 123.5 rounds to 124 and changes sign. It replaces
  // the earlier 200 and is not added to it.
  EXPECT_EQ(carPrefs().altitudeOffsetMeters, -124);
  EXPECT_EQ(page->offsetText(), "-124 m");
  {
    auto* sc = testsupport::findWidget<Gtk::ScrolledWindow>(page, [](Gtk::ScrolledWindow&) { return true; });
    // The adjustment cuts this to its last valid position, upper less one page, so it simply means
    // the end of the page.
    sc->get_vadjustment()->set_value(sc->get_vadjustment()->get_upper());
    shot("car_quick_replies_before_mode");
  }
  // Car mode on by a click, then the quick replies: delete one, restore the four.
  click(page->modeSwitch().toggle());
  EXPECT_TRUE(container_.read(carReadingModeProvider));
  EXPECT_EQ(page->replyRowCount(), 4u);
  click(page->replyDelete(0));
  // Deleting row 0 keeps the other three in their order.
  EXPECT_EQ(carPrefs().quickReplies, (std::vector<std::string>{"On my way", "Can't talk — driving", "Call you later"}));
  page->restoreDefaultsRow().tap();
  ASSERT_TRUE(pumpUntilIdle());
  // Restoring brings the list back to four, with no double of the three that were still there.
  EXPECT_EQ(page->replyRowCount(), 4u);
  EXPECT_TRUE(std::filesystem::exists(carReadingPrefsFile()));
  auto* scroller = testsupport::findWidget<Gtk::ScrolledWindow>(page, [](Gtk::ScrolledWindow&) { return true; });
  ASSERT_NE(scroller, nullptr);
  auto adj = scroller->get_vadjustment();
  // Scrolls to the end again, as the page may have grown since the last picture.
  adj->set_value(adj->get_upper());
  shot("car_quick_replies");
}

}  // namespace
