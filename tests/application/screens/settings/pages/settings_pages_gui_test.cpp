// The settings pages under Xvfb against the devserver: "Look & behaviour" reached from the
// settings home, its weather place card searching (350 ms after the last keystroke, 2 characters
// or more) and picking a city that the home's weather chip then shows, and the wheel over its
// sliders and pickers; "Privacy & account" and the assistant's location switch. Screenshots in
// test-artifacts/settings/.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <nlohmann/json.hpp>

#include "application/core/assistant_location/orlaine_location_prefs.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/core/privacy/privacy_feature.h"
#include "application/core/privacy/screen_security.h"
#include "application/core/weather/home_weather_notifier.h"
#include "application/core/weather/weather_location_prefs.h"
#include "application/screens/assistant/orlaine_location_peeks_screen.h"
#include "application/screens/home/home_list.h"
#include "application/screens/settings/pages/settings_app_style_screen.h"
#include "application/screens/settings/pages/settings_privacy_screen.h"
#include "application/screens/settings/home/settings_screen.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/widgets/assistant/orlaine_location_peek_switch.h"
#include "application/widgets/weather_location/weather_location_card.h"
#include "application/widgets/weather_ui/home_weather_chip.h"
#include "support/pointer_events.h"
#include "support/scoped_test_prefs.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
using json = nlohmann::json;
using testsupport::findWidget;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;

namespace {

// Runs the settings pages against the development server in a phone-sized mobile window. A test
// shows the home, opens a page through its row, then checks the widgets, the providers and what
// the server received.
class SettingsPagesGuiTest : public testsupport::HomeGuiFixture {
 protected:
  void SetUp() override {
    HomeGuiFixture::SetUp();
    // Sends the city search to the development server, whose answers are fixed and whose log can
    // be read back.
    prefs_.prefs().setString(kWeatherGeocodingUrlKey, server_->url() + "/api/dev/geo");
    // Two tests below give the search errors or delays, so each test starts by asking for the
    // normal mode.
    server_->call("POST", "/api/dev/geo/search-mode", {{"mode", "normal"}});
    layout(AppLayoutPreference::mobile);
    window_->set_default_size(420, 900);
    signIn("demo1@example.com");
  }
  // Takes the user's way in: opens the settings home, finds the row by the page's type and taps
  // it. It returns a value, so it cannot use ASSERT and reports with EXPECT instead; callers must
  // check for nullptr before going on.
  template <class P>
  P* openFromSettingsHome() {
    pushAppPage(appNavigator(), AppPage{"SettingsScreen", {}}).detach();
    SettingsScreen* home = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] { return (home = dynamic_cast<SettingsScreen*>(app_->visiblePage())) != nullptr; }));
    if (!home) return nullptr;
    auto* row = home->row(std::string(P::kPageType));
    EXPECT_NE(row, nullptr);
    if (!row) return nullptr;
    row->tap();
    P* page = nullptr;
    // Being on top is not enough: the page must also be mapped before its widgets can be used or
    // pictured. After a timeout the failure is already recorded, though the pointer may still be
    // set.
    EXPECT_TRUE(pumpUntilDone([&] { return (page = dynamic_cast<P*>(app_->visiblePage())) != nullptr && page->get_mapped(); }));
    return page;
  }
  // The searches as the server logged them, in order of arrival. It counts requests really sent,
  // which the card's own state cannot show.
  json searches() { return server_->call("GET", "/api/dev/geo/searches")["calls"]; }
  // A failed ASSERT in here leaves only this helper, so the test carries on without the picture.
  void shot(const std::string& name) {
    ASSERT_TRUE(pumpUntilIdle());
    ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
    testsupport::screenshot(*window_, name, "settings");
  }

  testsupport::ScopedTestPrefs prefs_{dir_.path()};
};

TEST_F(SettingsPagesGuiTest, ThePlaceCardSearchPicksACityAndTheHomeChipFollows) {
  auto& home = showHome();
  // Lets the home's weather load once before the place changes, so the chip's later text comes
  // from the new choice and not from a first load.
  ASSERT_TRUE(pumpUntilDone([&] { return container_.read(homeWeatherProvider).hasData(); }));
  auto* page = openFromSettingsHome<SettingsAppStyleScreen>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->pageTitle(), "Look & behaviour");
  auto& card = page->weatherLocationCard();
  EXPECT_EQ(card.title(), "Weather location");
  EXPECT_EQ(card.subtitle(), "Use this device’s location for Home weather");
  EXPECT_TRUE(card.gpsChoice().get_active());
  EXPECT_FALSE(card.searchShown());

  card.cityChoice().clicked();
  // The mode is already manual when the click returns, so no pumping is needed before this check.
  EXPECT_EQ(container_.read(weatherLocationProvider).mode, WeatherLocationMode::manual);
  EXPECT_TRUE(card.searchShown());
  EXPECT_EQ(card.subtitle(), "Search and pick a city for Home weather");
  // One letter searches nothing; a third letter within 350 ms sends one search, for three.
  card.searchField().set_text(" B ");
  // The spaces around the letter do not count: the text is three characters long but still below
  // the minimum of two.
  EXPECT_FALSE(card.searching());
  card.searchField().set_text("Bu");
  // The card counts as searching from the keystroke on, while the 350 ms delay is still running.
  // That is what lets a test wait for searching() to end straight after typing.
  EXPECT_TRUE(card.searching());
  card.searchField().set_text("Bud");
  ASSERT_TRUE(pumpUntilDone([&] { return !card.searching(); }));
  ASSERT_EQ(card.hits().size(), 3u);
  EXPECT_EQ(card.hits()[1].name, "Budaörs");
  // One request in the log shows that "Bud" replaced the pending search for "Bu" instead of adding
  // a second one.
  ASSERT_EQ(searches().size(), 1u);
  EXPECT_EQ(searches()[0]["query"]["name"], json("Bud"));
  EXPECT_EQ(searches()[0]["query"]["language"], json("en"));
  EXPECT_EQ(card.message(), "");
  shot("weather_place_card");
  EXPECT_TRUE(card.searchField().get_mapped()) << "the field is on screen in city mode";

  // Rows and hits share their order: row 0 is Budapest, and hit 1 above was Budaörs.
  card.hitRows()[0]->clicked();
  EXPECT_EQ(card.subtitle(), "Using Budapest") << "the choice is published before it is stored";
  // Once stored, the field and the list are emptied.
  ASSERT_TRUE(pumpUntilDone([&] { return card.searchField().get_text().empty(); }));
  EXPECT_TRUE(card.hits().empty());
  EXPECT_FALSE(card.searching());
  const auto& picked = container_.read(weatherLocationProvider);
  EXPECT_EQ(picked.city, std::optional<std::string>("Budapest"));
  EXPECT_EQ(picked.country, std::optional<std::string>("HU"));
  // Reads the stored preference and not the provider, so it shows that the coordinates of the
  // picked hit were saved along with its name.
  EXPECT_EQ(prefs_.prefs().getDouble("weather_location_lat"), std::optional<double>(47.49801));

  // Back home, the chip shows the picked place's weather.
  popToHome(appNavigator());
  HomeWeatherChip* chip = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    // The chip is looked up again in each round, because the list may build a new one while the
    // weather reloads. The mapped check skips chips that are not on screen.
    chip = findWidget<HomeWeatherChip>(home.homeList(), [](HomeWeatherChip& c) { return c.get_mapped(); });
    return chip && chip->cityText() == "Budapest";
  }));
  shot("weather_place_home_chip");
}

TEST_F(SettingsPagesGuiTest, NoMatchesSayNoMatchingCitiesAndGpsHidesTheSearchButKeepsThePlace) {
  // Stores a place before any page exists, so the card opens straight in city mode with "Using
  // Debrecen".
  platform::blockOn(platform::state::notifierOf(container_, weatherLocationProvider)
                        .setManualPlace({"Debrecen", "Hajdú-Bihar", std::string("HU"), 47.53, 21.63}));
  showHome();
  auto* page = openFromSettingsHome<SettingsAppStyleScreen>();
  ASSERT_NE(page, nullptr);
  auto& card = page->weatherLocationCard();
  EXPECT_EQ(card.subtitle(), "Using Debrecen");
  card.searchField().set_text("Zzz");
  // This wait works only because typing sets searching() at once; otherwise it could end before
  // the search had begun.
  ASSERT_TRUE(pumpUntilDone([&] { return !card.searching(); }));
  EXPECT_EQ(card.message(), "No matching cities");
  EXPECT_TRUE(card.hits().empty());
  shot("weather_place_card_no_match");
  card.searchField().set_text("Zzzz");
  EXPECT_EQ(card.message(), "") << "the next keystroke clears the line";
  EXPECT_TRUE(card.searching());
  // The search for "Zzzz" has to finish before the server is switched to errors, or it would run
  // into the failure meant for the next one.
  ASSERT_TRUE(pumpUntilDone([&] { return !card.searching(); }));

  // A failing service reads as no match.
  server_->call("POST", "/api/dev/geo/search-mode", {{"mode", "error"}});
  // A name with a real match, so the empty result can only come from the failing service.
  card.searchField().set_text("Budapest");
  ASSERT_TRUE(pumpUntilDone([&] { return !card.searching(); }));
  EXPECT_EQ(card.message(), "No matching cities");

  card.gpsChoice().clicked();
  // Going back to GPS hides the search but leaves the stored city alone, which the last check
  // relies on.
  EXPECT_FALSE(card.searchShown());
  EXPECT_EQ(card.subtitle(), "Use this device’s location for Home weather");
  card.cityChoice().clicked();
  EXPECT_EQ(card.subtitle(), "Using Debrecen") << "switching back shows the stored city";
}

TEST_F(SettingsPagesGuiTest, AReplyForAnOlderQueryIsDroppedAndTheSpinnerWaitsForTheNewerOne) {
  // City mode without a stored place: the search field is there from the start.
  platform::blockOn(platform::state::notifierOf(container_, weatherLocationProvider).setMode(WeatherLocationMode::manual));
  // The newer search is held back much longer than the older one. This leaves a stretch in which
  // "Bud" has been answered and "Debrecen" has not.
  server_->call("POST", "/api/dev/geo/search-mode", {{"mode", "normal"}, {"delays", {{"Bud", 600}, {"Debrecen", 2500}}}});
  showHome();
  auto* page = openFromSettingsHome<SettingsAppStyleScreen>();
  ASSERT_NE(page, nullptr);
  auto& card = page->weatherLocationCard();
  card.searchField().set_text("Bud");
  // Waits until the server has the request. Typing on within the 350 ms would replace the pending
  // search, and there would be no older reply to drop.
  ASSERT_TRUE(pumpUntilDone([&] { return searches().size() == 1; })) << "the first search is on its way";
  card.searchField().set_text("Debrecen");
  // The older answer comes first and is dropped: the spinner stays for the newer search.
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto calls = searches();
    // Two logged calls with the first one answered mean that the newer request is out and only the
    // older reply has been sent.
    return calls.size() == 2 && calls[0]["answered"] == true;
  }));
  // "Answered" is the server's view, so the loop is pumped to give the card a chance to take in
  // the reply before it is checked.
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(card.searching());
  EXPECT_TRUE(card.hits().empty());
  ASSERT_TRUE(pumpUntilDone([&] { return !card.searching(); }));
  ASSERT_EQ(card.hits().size(), 1u);
  // Only the newer query's hit is listed; nothing of "Bud" was mixed in.
  EXPECT_EQ(card.hits()[0].name, "Debrecen");
  EXPECT_EQ(card.hits()[0].subtitle(), "Hajdú-Bihar, HU");
}

// A wheel turned over a slider or a picker while the page scrolls past is the page's: it scrolls
// and nothing is stored. Only a focused slider takes the wheel.
TEST_F(SettingsPagesGuiTest, TheWheelOverTheLookPagesSlidersAndPickersScrollsThePage) {
  showHome();
  auto* page = openFromSettingsHome<SettingsAppStyleScreen>();
  ASSERT_NE(page, nullptr);
  Gtk::ScrolledWindow* scroller = nullptr;
  // Walks up from the slider to the nearest scrolled window around it, which is the one that has
  // to move when the wheel is turned.
  for (auto* p = page->fontSizeScale().get_parent(); p && !scroller; p = p->get_parent())
    scroller = dynamic_cast<Gtk::ScrolledWindow*>(p);
  ASSERT_NE(scroller, nullptr);
  auto adj = scroller->get_vadjustment();
  // The widget near the top of the view, so the page has room to scroll on down (the column may
  // still be growing to its full height when the page has just opened).
  auto bringUp = [&](Gtk::Widget& w) {
    // Repeats the scroll until the widget lies fully inside the view, because a target computed
    // while the column is still growing can be out of date in the next round.
    const bool inView = pumpUntilDone([&] {
      int x = 0, y = 0;
      // Fails while the widgets are not yet realized; the next round tries again.
      if (!w.translate_coordinates(page->column(), 0, 0, x, y)) return false;
      // Leaves 60 pixels above the widget: one that starts at 500 in the column scrolls the page
      // to 440. The clamp keeps the value in the adjustment's range, whose end is upper less one
      // page.
      adj->set_value(std::clamp<double>(y - 60, adj->get_lower(), adj->get_upper() - adj->get_page_size()));
      // From here on y is measured from the top of the visible area and no longer from the top of
      // the column.
      w.translate_coordinates(*scroller, 0, 0, x, y);
      return y >= 0 && y + w.get_allocated_height() <= scroller->get_allocated_height();
    });
    return inView && pumpUntilIdle() && testsupport::pumpUntilPainted(w);
  };
  // Copies of the starting values, so that later reads have something fixed to be compared with.
  const double size = container_.read(chatBubbleFontSizeProvider);
  const int weight = container_.read(chatBubbleFontWeightProvider);
  const AppThemeMode theme = container_.read(appThemeModeProvider);
  struct Case {
    const char* name;
    Gtk::Widget* widget;
    GdkScrollDirection direction;
    // The distance of a smooth scroll; the plain wheel cases leave it at 0 because their direction
    // says enough.
    double dy;
  };
  const Case cases[] = {
      {"font size slider, wheel", &page->fontSizeScale(), GDK_SCROLL_DOWN, 0},
      {"font size slider, smooth", &page->fontSizeScale(), GDK_SCROLL_SMOOTH, 1},
      {"font thickness slider, wheel", &page->fontWeightScale(), GDK_SCROLL_DOWN, 0},
      {"theme picker, wheel", &page->themePicker(), GDK_SCROLL_DOWN, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Done for each case, since the one before has scrolled the page and may have moved the next
    // widget out of view.
    ASSERT_TRUE(bringUp(*c.widget));
    const double before = adj->get_value();
    testsupport::wheelOver(GTK_WIDGET(c.widget->gobj()), c.direction, 0, c.dy);
    // Waits for the adjustment to move instead of reading it once, as the scroll may take effect a
    // little later.
    EXPECT_TRUE(pumpUntilDone([&] { return adj->get_value() > before; })) << "the page scrolls";
    ASSERT_TRUE(pumpUntilIdle());
    EXPECT_EQ(container_.read(chatBubbleFontSizeProvider), size);
    EXPECT_EQ(container_.read(chatBubbleFontWeightProvider), weight);
    EXPECT_EQ(container_.read(appThemeModeProvider), theme);
    // The label shows the size as a whole number, so the stored double is rounded the same way
    // before comparing.
    EXPECT_EQ(page->fontSizeText(), std::to_string(std::lround(size)));
  }
  // Focused (a press or Tab gives it the focus), the slider takes the wheel and the page stays.
  ASSERT_TRUE(bringUp(page->fontSizeScale()));
  page->fontSizeScale().grab_focus();
  const double before = adj->get_value();
  // The direction depends on the starting size: 14 turns up, 12 turns down. A slider already at
  // its limit would store no new size, and the wait below would time out.
  testsupport::wheelOver(GTK_WIDGET(page->fontSizeScale().gobj()), size > 12 ? GDK_SCROLL_UP : GDK_SCROLL_DOWN);
  EXPECT_TRUE(pumpUntilDone([&] { return container_.read(chatBubbleFontSizeProvider) != size; }));
  EXPECT_EQ(adj->get_value(), before);
  // Puts the starting size back and waits until that is done.
  platform::blockOn(platform::state::notifierOf(container_, chatBubbleFontSizeProvider).setSize(size));
}

TEST_F(SettingsPagesGuiTest, ThePrivacyPageSwitchesTheAssistantsLocationPeeks) {
  showHome();
  // The switch shows a setting that has to be loaded first; checking earlier could read a default
  // instead.
  ASSERT_TRUE(pumpUntilDone([&] { return container_.read(orlaineLocationPeekProvider).loaded; }));
  auto* page = openFromSettingsHome<SettingsPrivacyScreen>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->pageTitle(), "Privacy & account");
  auto& row = page->locationPeekSwitch();
  EXPECT_EQ(row.title(), "Orlaine location peek");
  EXPECT_TRUE(row.toggle().get_active());
  EXPECT_EQ(row.subtitle(), "Orlaine may use your coarse location for weather and nearby context");
  row.toggle().set_active(false);
  EXPECT_FALSE(container_.read(orlaineLocationPeekProvider).enabled) << "the switch moves at once";
  ASSERT_TRUE(pumpUntilDone([&] {
    // Asks the server itself in each round, so this passes only once the choice has arrived there
    // and not merely in the app.
    return server_->call("GET", kOrlaineLocationSettingsPath, nullptr, token_)["enabled"] == false;
  }));
  EXPECT_EQ(row.subtitle(), "Orlaine cannot peek at your location");
  shot("privacy_location_peek_off");
}

// Nothing here can block a capture: the switch keeps the choice and says so, and the page offers
// no screenshot allowance (no "protection is back on" for protection that never was).
TEST_F(SettingsPagesGuiTest, ThePrivacyPageKeepsTheCaptureChoiceWithoutClaimingABlock) {
  // Stored as off beforehand, so that the tap below has something to change.
  prefs_.prefs().setBool(kScreenSecurityPrefKey, false);
  // The stored value reaches a notifier that exists before the start-up load.
  platform::state::notifierOf(container_, screenSecurityProvider).hydrate(loadSavedScreenSecurityEnabled());
  showHome();
  auto* page = openFromSettingsHome<SettingsPrivacyScreen>();
  ASSERT_NE(page, nullptr);
  auto& row = page->captureProtectionSwitch();
  EXPECT_FALSE(row.value());
  EXPECT_EQ(row.subtitleLabel()->get_text(), "Off; this device cannot block screen capture either way");
  row.tap();
  EXPECT_TRUE(container_.read(screenSecurityProvider));
  EXPECT_TRUE(row.value());
  EXPECT_EQ(row.subtitleLabel()->get_text(),
            "Chosen; this device cannot block screen capture, so screenshots still work here");
  // The provider changes with the tap but the write follows later, hence the wait. Comparing with
  // an optional also tells a stored value from a missing one.
  ASSERT_TRUE(pumpUntilDone([&] { return prefs_.prefs().getBool(kScreenSecurityPrefKey) == std::optional<bool>(true); }));
  std::vector<std::string> titles;
  // The predicate never accepts a label, so the search visits the whole page and serves as a walk
  // that collects the visible texts. Its result is not needed.
  testsupport::findWidget<Gtk::Label>(page, [&](Gtk::Label& l) {
    if (l.get_mapped()) titles.push_back(l.get_text());
    return false;
  });
  for (const char* t : {"Sessions", "Multi-factor authentication", "Encryption key", "Link another device",
                        "Recovery phrase & backup", "Orlaine's Location Peek History"})
    EXPECT_NE(std::find(titles.begin(), titles.end(), t), titles.end()) << t;
  // The titles found above show that the walk did reach the page's rows, which gives this absence
  // its meaning.
  EXPECT_EQ(std::find(titles.begin(), titles.end(), "Allow one screenshot"), titles.end());
  shot("privacy_capture_choice");
}

TEST_F(SettingsPagesGuiTest, TheHistoryListsTheAssistantsLooksAndOffersRetryAfterAFailure) {
  showHome();
  ASSERT_TRUE(pumpUntilDone([&] { return container_.read(orlaineLocationPeekProvider).loaded; }));
  auto* privacy = openFromSettingsHome<SettingsPrivacyScreen>();
  ASSERT_NE(privacy, nullptr);
  privacy->peekHistoryRow().tap();
  OrlaineLocationPeeksScreen* page = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    page = dynamic_cast<OrlaineLocationPeeksScreen*>(app_->visiblePage());
    return page && !page->loading();
  }));
  EXPECT_TRUE(page->showsEmptyText()) << "no look yet";
  EXPECT_TRUE(page->tileTitles().empty());

  // Records a look for the signed-in account; the address is added here so that each call names
  // only what differs.
  auto peek = [&](json body) {
    body["email"] = "demo1@example.com";
    server_->call("POST", "/api/dev/orlaine/peek", body);
  };
  peek({{"purpose", "weather"}, {"placeLabel", "Budapest"}, {"peekedAt", "2026-05-01T09:00:00Z"}});
  // No time is given for this look, and it is expected above the one with the fixed time.
  peek({{"purpose", "avatar"}, {"placeLabel", ""}});
  page->refreshButton().clicked();
  // Checked before the loop runs again, so the button must be blocked by the click itself and not
  // by a later update.
  EXPECT_FALSE(page->refreshButton().get_sensitive()) << "no second refresh while one loads";
  ASSERT_TRUE(pumpUntilDone([&] { return !page->loading(); }));
  EXPECT_EQ(page->tileTitles(), (std::vector<std::string>{"", "Budapest"})) << "newest first; a look without a place";
  EXPECT_FALSE(page->showsEmptyText());
  EXPECT_TRUE(testsupport::iconsMissingFromTheme(page).empty());
  shot("orlaine_peek_history");

  // Makes the history fail just once: the refresh below meets the error and the retry after it
  // succeeds.
  server_->call("POST", "/api/dev/orlaine/location-failures", {{"history", 1}});
  page->refreshButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return !page->loading(); }));
  // An ASSERT, because the next line reads the optional's value.
  ASSERT_TRUE(page->error().has_value());
  EXPECT_FALSE(page->error()->empty());
  page->retryButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return !page->loading(); }));
  EXPECT_FALSE(page->error().has_value());
  EXPECT_EQ(page->tileTitles().size(), 2u);
}

}  // namespace
