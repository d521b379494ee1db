// The cat settings under Xvfb against the devserver: reached from Settings, each tracker switch
// sends one one-key PATCH and shows the server's answer (a refusal comes back as it was), the
// indoor pin snap hides with raw GPS on, the snooze menu posts its minutes, the zone refresh
// reports its count, the page is only a dash without tracker access, and only founders see and
// load the assistant switch of the weekly summaries (shown at once, put back on a refusal).
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/assistant/orlaine_settings_prefs.h"
#include "application/core/data/state_inputs.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/pets/kitten_viewers_screen.h"
#include "application/screens/pets/settings_kitten_screen.h"
#include "application/screens/settings/home/settings_screen.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "support/modal_queries.h"
#include "support/pointer_events.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::pumpUntilDone;

namespace {

class SettingsKittenScreenGuiTest : public testsupport::HomeGuiFixture {
 protected:
  void SetUp() override {
    HomeGuiFixture::SetUp();
    window_->set_default_size(430, 1400);
    server_->call("POST", "/api/dev/tractive/demo", {{"email", "demo1@example.com"}});
    server_->call("POST", "/api/dev/tractive/writes", {{"email", "demo1@example.com"}, {"fail", nullptr}, {"reset", true}});
  }
  json settingsWrites() { return server_->call("GET", "/api/dev/tractive/writes?email=demo1@example.com")["writes"]; }
  void click(Gtk::Widget& w) {
    ASSERT_TRUE(pumpUntilDone([&] { return w.get_mapped() && w.get_allocated_width() > 1; }));
    // Drawn where it now lies: a theme change just before (the screenshots) moves rows about.
    ASSERT_TRUE(testsupport::pumpUntilPainted(w));
    testsupport::clickWidget(GTK_WIDGET(w.gobj()));
  }
  // A row of a page that builds its rows anew as its providers answer (the settings page does,
  // once the tracker's state is in): clicked once the row found is still the one shown after a
  // frame. Held across such a rebuild, a found row is never shown again.
  void clickCurrent(const std::function<Gtk::Widget*()>& find) {
    for (int look = 0; look < 20; ++look) {
      Gtk::Widget* w = nullptr;
      ASSERT_TRUE(pumpUntilDone([&] {
        w = find();
        return w && w->get_mapped() && w->get_allocated_width() > 1;
      }));
      ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
      if (find() != w || !w->get_mapped()) continue;
      testsupport::clickWidget(GTK_WIDGET(w->gobj()));
      return;
    }
    FAIL() << "the row was built anew at every look";
  }
  SettingsKittenScreen* openFromSettings() {
    layout(AppLayoutPreference::mobile);
    signIn("demo1@example.com");
    showHome();
    pushAppPage(appNavigator(), AppPage{"SettingsScreen", {}}).detach();
    SettingsScreen* home = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] {
      home = dynamic_cast<SettingsScreen*>(app_->visiblePage());
      return home && home->get_mapped() && home->row("SettingsKittenScreen") != nullptr;
    }));
    if (!home) return nullptr;
    clickCurrent([home] { return home->row("SettingsKittenScreen"); });
    SettingsKittenScreen* s = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] {
      s = dynamic_cast<SettingsKittenScreen*>(app_->visiblePage());
      return s && s->get_mapped() && s->switchFor("trackingEnabled") != nullptr;
    }));
    // The founder's assistant switch is asked after the page's first frame; its answer rebuilds
    // the rows, which would swallow a click that lands meanwhile.
    EXPECT_TRUE(pumpUntilDone([&] { return container_.read(orlaineSettingsProvider).loaded; }));
    EXPECT_TRUE(testsupport::pumpUntilIdle());
    return s;
  }
  void shots(const std::string& name) {
    ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
    testsupport::screenshot(*window_, name + "_light", "pets");
    platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
    ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
    ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
    testsupport::screenshot(*window_, name + "_dark", "pets");
    platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);
    ASSERT_TRUE(pumpUntilDone([&] { return !app_->darkThemeApplied(); }));
  }
};

TEST_F(SettingsKittenScreenGuiTest, SwitchesSendOneKeyAndShowOnlyWhatTheServerTook) {
  auto* screen = openFromSettings();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->snoozeSubtitle(), "Not snoozed");
  ASSERT_NE(screen->snapModeChoice(), nullptr);
  shots("kitten_settings");

  click(screen->switchFor("geofenceAlertsEnabled")->toggle());
  ASSERT_TRUE(pumpUntilDone([&] { return !screen->switchFor("geofenceAlertsEnabled")->value(); }));
  json writes = settingsWrites();
  ASSERT_EQ(writes.size(), 1u) << writes.dump();
  EXPECT_EQ(writes[0]["method"], "PATCH");
  EXPECT_EQ(writes[0]["body"], (json{{"geofenceAlertsEnabled", false}}));

  // Raw GPS on: the pin snap row goes.
  click(screen->switchFor("mapUseRawGps")->toggle());
  ASSERT_TRUE(pumpUntilDone([&] { return screen->snapModeChoice() == nullptr; }));
  EXPECT_EQ(settingsWrites().back()["body"], (json{{"mapUseRawGps", true}}));

  // Refused: the switch stays where the server has it.
  server_->call("POST", "/api/dev/tractive/writes", {{"email", "demo1@example.com"}, {"fail", 500}});
  click(screen->switchFor("geofenceAlertsLiveOnly")->toggle());
  ASSERT_TRUE(pumpUntilDone([&] { return settingsWrites().size() == 3; }));
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_FALSE(screen->switchFor("geofenceAlertsLiveOnly")->value());
  server_->call("POST", "/api/dev/tractive/writes", {{"email", "demo1@example.com"}, {"fail", nullptr}});

  // Snooze: the menu's 30 minutes posts {minutes: 30}, and the row tells until when.
  click(*screen->snoozeButton());
  ASSERT_TRUE(pumpUntilDone([&] { return screen->snoozeItem("30 minutes") != nullptr; }));
  click(*screen->snoozeItem("30 minutes"));
  ASSERT_TRUE(pumpUntilDone([&] { return screen->snoozeSubtitle().starts_with("Until "); })) << screen->snoozeSubtitle();
  writes = settingsWrites();
  EXPECT_EQ(writes.back()["path"], "/api/tractive/me/alerts/snooze") << writes.dump();
  EXPECT_EQ(writes.back()["body"], (json{{"minutes", 30}}));

  // A forced zone refresh reports the count; a second tap while it runs starts nothing.
  click(*screen->rowNamed("updateGeofences"));
  testsupport::clickWidget(GTK_WIDGET(screen->rowNamed("updateGeofences")->gobj()));
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::toastText() == "5 zones updated"; })) << testsupport::toastText();
  const json calls = server_->call("GET", "/api/dev/tractive/watch?email=demo1%40example.com")["zoneCalls"];
  std::size_t forced = 0;
  for (const auto& c : calls) forced += c["refresh"] == "1";
  EXPECT_EQ(forced, 1u) << calls.dump();
}

TEST_F(SettingsKittenScreenGuiTest, WithoutTrackerAccessThePageIsADash) {
  server_->call("POST", "/api/dev/tractive", {{"email", "demo1@example.com"}, {"access", false}});
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  showHome();
  pushAppPage(appNavigator(), AppPage{"SettingsKittenScreen", {}}).detach();
  SettingsKittenScreen* s = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    s = dynamic_cast<SettingsKittenScreen*>(app_->visiblePage());
    return s && s->get_mapped() && s->onlyDash();
  }));
  EXPECT_EQ(s->switchFor("trackingEnabled"), nullptr);
}

TEST_F(SettingsKittenScreenGuiTest, HungarianTexts) {
  platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::hu);
  window_->resize(430, 1700);  // down to the founder's section
  auto* screen = openFromSettings();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->pageTitle(), "Macskakövetés és egészség");
  EXPECT_EQ(screen->snoozeSubtitle(), "Nincs szundikálva");
  ASSERT_TRUE(pumpUntilDone([&] {
    auto* s = screen->switchFor("weeklyHealthSummaryPro");
    return s && s->subtitleLabel() && s->subtitleLabel()->get_text() == "Be — Pro (ajánlott). Jobb minőségű heti összefoglalók.";
  }));
  shots("kitten_settings_hu");
  clickCurrent([screen] { return screen->rowNamed("KittenViewersScreen"); });
  KittenViewersScreen* viewers = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    viewers = dynamic_cast<KittenViewersScreen*>(app_->visiblePage());
    return viewers && viewers->get_mapped() && !viewers->loading();
  }));
  EXPECT_TRUE(testsupport::showsLabel(viewers, "Ki láthatja a macskák GPS követését (alapító mindig látja)."));
  shots("kitten_viewers_hu");
  platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::en);
}

}  // namespace

namespace {

TEST_F(SettingsKittenScreenGuiTest, TheViewersRowOpensTheListWhichSavesItWholeAndNeverAfterAFailedLoad) {
  const std::string demo2 = server_->login("demo2@example.com")["user"]["id"];
  server_->call("POST", "/api/dev/tractive/writes", {{"email", "demo1@example.com"}, {"viewers", {"gone-user"}}});
  auto* settings = openFromSettings();
  ASSERT_NE(settings, nullptr);
  clickCurrent([settings] { return settings->rowNamed("KittenViewersScreen"); });
  KittenViewersScreen* screen = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    screen = dynamic_cast<KittenViewersScreen*>(app_->visiblePage());
    return screen && screen->get_mapped() && !screen->loading() && screen->checkFor(demo2) != nullptr;
  }));
  const auto titles = screen->rowTitles();
  EXPECT_TRUE(std::find(titles.begin(), titles.end(), "Demo One") == titles.end()) << "the founder is not listed";
  click(*screen->checkFor(demo2));
  ASSERT_TRUE(screen->checkFor(demo2)->get_active());
  shots("kitten_viewers");
  click(screen->saveButton());
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::toastText() == "Viewer list updated"; }));
  // An id no row shows goes back as it came.
  const json writes = settingsWrites();
  ASSERT_EQ(writes.size(), 1u) << writes.dump();
  EXPECT_EQ(writes[0]["body"]["viewerUserIds"], json::array({"gone-user", demo2}));

  // After a failed load there is nothing to save: the button stays off.
  server_->call("POST", "/api/dev/tractive/writes", {{"email", "demo1@example.com"}, {"viewersLoadFail", 500}});
  popAppRoute(appNavigator());
  ASSERT_TRUE(pumpUntilDone([&] { return dynamic_cast<SettingsKittenScreen*>(app_->visiblePage()) != nullptr; }));
  clickCurrent([settings] { return settings->rowNamed("KittenViewersScreen"); });
  ASSERT_TRUE(pumpUntilDone([&] {
    screen = dynamic_cast<KittenViewersScreen*>(app_->visiblePage());
    return screen && screen->get_mapped() && !screen->loading();
  }));
  EXPECT_FALSE(screen->loaded());
  EXPECT_FALSE(screen->saveButton().get_sensitive());
  server_->call("POST", "/api/dev/tractive/writes", {{"email", "demo1@example.com"}, {"viewersLoadFail", nullptr}});
}

}  // namespace

namespace {

json orlaineSettingsCalls(testsupport::DevServer& server, const std::string& email) {
  return server.call("GET", "/api/dev/orlaine/settings?email=" + email)["calls"];
}

TEST_F(SettingsKittenScreenGuiTest, TheFoundersWeeklySummarySwitchFlipsAtOnceAndGoesBackOnARefusal) {
  server_->call("POST", "/api/dev/orlaine/settings", {{"email", "demo1@example.com"}, {"value", false}, {"fail", nullptr},
                                                      {"delayMs", 0}, {"reset", true}});
  window_->resize(430, 1700);  // the founder's section comes last
  auto* screen = openFromSettings();
  ASSERT_NE(screen, nullptr);
  // The server's value, loaded once after the first frame.
  ASSERT_TRUE(pumpUntilDone([&] {
    auto* s = screen->switchFor("weeklyHealthSummaryPro");
    return s && !s->value() && s->subtitleLabel() && s->subtitleLabel()->get_text() == "Off — Flash (faster, cheaper).";
  }));
  EXPECT_EQ(orlaineSettingsCalls(*server_, "demo1@example.com").size(), 1u);
  shots("kitten_settings_founder");

  click(screen->switchFor("weeklyHealthSummaryPro")->toggle());
  ASSERT_TRUE(pumpUntilDone([&] { return screen->switchFor("weeklyHealthSummaryPro")->value(); }));
  ASSERT_TRUE(pumpUntilDone([&] { return orlaineSettingsCalls(*server_, "demo1@example.com").size() == 2; }));
  json calls = orlaineSettingsCalls(*server_, "demo1@example.com");
  EXPECT_EQ(calls[1]["method"], "PATCH");
  EXPECT_EQ(calls[1]["body"], (json{{"weeklyHealthSummaryPro", true}}));
  EXPECT_EQ(screen->switchFor("weeklyHealthSummaryPro")->subtitleLabel()->get_text(),
            "On — Pro (recommended). Higher quality weekly summaries.");

  // A refused change shows while the request runs, then goes back.
  server_->call("POST", "/api/dev/orlaine/settings", {{"email", "demo1@example.com"}, {"fail", 500}, {"delayMs", 400}});
  click(screen->switchFor("weeklyHealthSummaryPro")->toggle());
  ASSERT_TRUE(pumpUntilDone([&] { return !screen->switchFor("weeklyHealthSummaryPro")->value(); }));
  ASSERT_TRUE(pumpUntilDone([&] {
    return orlaineSettingsCalls(*server_, "demo1@example.com").size() == 3 && screen->switchFor("weeklyHealthSummaryPro")->value();
  }));
  EXPECT_EQ(orlaineSettingsCalls(*server_, "demo1@example.com")[2]["status"], 500);
  EXPECT_EQ(server_->call("GET", "/api/dev/orlaine/settings?email=demo1@example.com")["value"], true);

  // Another account starts from nothing: what the founder's load found is forgotten.
  auto& settings = platform::state::notifierOf(container_, orlaineSettingsProvider);
  EXPECT_TRUE(settings.state().loaded);
  platform::state::notifierOf(container_, signedInUserInputProvider).set(std::nullopt);
  EXPECT_EQ(settings.state(), OrlaineSettingsState{});
}

TEST_F(SettingsKittenScreenGuiTest, AnyoneButAFounderHasNoFounderSectionAndLoadsNothing) {
  server_->call("POST", "/api/dev/tractive/demo", {{"email", "demo2@example.com"}});
  server_->call("POST", "/api/dev/orlaine/settings", {{"email", "demo2@example.com"}, {"reset", true}});
  layout(AppLayoutPreference::mobile);
  signIn("demo2@example.com");
  showHome();
  pushAppPage(appNavigator(), AppPage{"SettingsKittenScreen", {}}).detach();
  SettingsKittenScreen* screen = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    screen = dynamic_cast<SettingsKittenScreen*>(app_->visiblePage());
    return screen && screen->get_mapped() && screen->switchFor("trackingEnabled") != nullptr;
  }));
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_EQ(screen->switchFor("weeklyHealthSummaryPro"), nullptr);
  EXPECT_EQ(screen->rowNamed("KittenHouseGeofenceScreen"), nullptr);
  EXPECT_NE(screen->rowNamed("KittenLabelZonesScreen"), nullptr);
  EXPECT_TRUE(orlaineSettingsCalls(*server_, "demo2@example.com").empty());
  // The server refuses the forged read as well.
  EXPECT_THROW(server_->call("GET", "/api/orlaine/settings", {}, token_), std::exception);
  EXPECT_EQ(orlaineSettingsCalls(*server_, "demo2@example.com")[0]["status"], 403);
}

}  // namespace
