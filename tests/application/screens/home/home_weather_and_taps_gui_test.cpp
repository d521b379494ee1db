// The home's weather chip and notification taps under Xvfb against the devserver: the chip in
// the compact header and in the expanded empty home (screenshots light and dark in
// test-artifacts/home/), its tap to the weather screen, and each kind of notification tap,
// including one that came before the home existed.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <nlohmann/json.hpp>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/state_inputs.h"
#include "application/core/local_db/local_db.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/notifications/notification_service.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/app_routes.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/transport/api_provider.h"
#include "application/core/transport/socket_service.h"
#include "application/core/weather/home_weather_notifier.h"
#include "application/core/weather/weather_location_prefs.h"
#include "application/core/local_crypto/chat_local_crypto.h"
#include "application/screens/chat/chat_screen.h"
#include "application/screens/home/home_list.h"
#include "application/screens/home/home_screen.h"
#include "application/vantrel_app.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/modal_layer.h"
#include "application/widgets/weather_ui/home_weather_chip.h"
#include "packages/brennic_ui/assets_root.h"
#include "platform/async/async.h"
#include "support/devserver_fixture.h"
#include "support/gui_helpers.h"
#include "support/no_keyring.h"
#include "support/scoped_test_prefs.h"
#include "tests/application/screens/home/home_gui_fixture.h"
#include "tests/application/core/weather/local_zone.h"

using namespace vantrel;
using json = nlohmann::json;
using testsupport::findWidget;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;

namespace {

// Shared ground for the chip tests and the tap tests. Each test picks a layout, signs in and
// mounts the home in the order its case needs, since what exists at the moment of a tap or a
// weather change is what is being tested. The helpers turn the main loop until a condition holds
// and report a timeout through their result, so a caller has to check it.
class HomeExtrasGuiTest : public testsupport::HomeGuiFixture {
 protected:
  void SetUp() override {
    HomeGuiFixture::SetUp();
    // Set before a test signs in or picks a place, so the first weather it fetches is already this
    // one. The call names just the code; the temperatures the compact test expects are those the
    // server holds.
    server_->call("POST", "/api/dev/weather", {{"weatherCode", 61}});
  }
  void pickBudapest() {
    // Blocks until the notifier's task is done, so what follows can count on the place being set.
    platform::blockOn(platform::state::notifierOf(container_, weatherLocationProvider)
                          .setManualPlace({"Budapest", std::nullopt, std::string("hu"), 47.4979, 19.0402}));
  }
  // Looks the tree through anew on each turn of the loop and takes a mapped chip alone, as one
  // that takes no room may still be among the widgets. On a timeout the result is null, so callers
  // assert on it before use.
  HomeWeatherChip* shownChip(HomeScreen& home) {
    HomeWeatherChip* chip = nullptr;
    pumpUntilDone([&] {
      chip = findWidget<HomeWeatherChip>(home.homeList(), [](HomeWeatherChip& c) { return c.get_mapped(); });
      return chip != nullptr;
    });
    return chip;
  }
  // The page's widget name is its type. The null check comes first because no page may be visible
  // yet while the loop turns.
  bool visiblePageIs(const std::string& type) {
    return pumpUntilDone([&] { return app_->visiblePage() && app_->visiblePage()->get_name() == type; });
  }
  // Finds the other user's id by email, then asks the server for the direct conversation with them
  // and returns its id. token_ has to be set before the call, by signing in or by a plain login.
  // An unknown email leaves the id empty in the request.
  std::string directWith(const std::string& email) {
    std::string other;
    const json users = server_->call("GET", "/api/users", nullptr, token_)["users"];
    for (const auto& u : users)
      if (u["email"] == email) other = u["id"];
    return server_->call("POST", "/api/conversations/direct", {{"userId", other}}, token_)["conversation"]["id"];
  }
  // Expects to start in the light theme and puts it back at the end, so the rest of the test goes
  // on as before. The assertions return from this helper alone: a failure marks the test as failed
  // but does not stop its body.
  void shots(const std::string& name) {
    ASSERT_TRUE(pumpUntilIdle());
    ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
    testsupport::screenshot(*window_, name + "_light", "home");
    platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
    // Setting the provider is not yet a dark window: without this wait and the repaint after it,
    // the second picture could still show light colours.
    ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
    ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
    testsupport::screenshot(*window_, name + "_dark", "home");
    platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);
  }

  // Built after the base class and destroyed before it, so the folder behind dir_ exists for as
  // long as these preferences point into it. It is in place before SetUp runs.
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
};

// Nothing is added here: the two names give the chip tests and the tap tests suites of their own,
// which can be run apart.
class HomeWeatherChipGuiTest : public HomeExtrasGuiTest {};
class HomeNotificationTapGuiTest : public HomeExtrasGuiTest {};

TEST_F(HomeWeatherChipGuiTest, TheCompactHeaderCarriesTheChipAndATapOpensTheWeatherScreen) {
  layout(AppLayoutPreference::mobile);
  window_->set_default_size(420, 900);
  // Picked before the home is shown, so the chip has a place to show weather for from the start.
  pickBudapest();
  signIn("demo1@example.com");
  auto& home = showHome();
  auto* chip = shownChip(home);
  ASSERT_NE(chip, nullptr) << "the picked place's weather shows";
  EXPECT_EQ(chip->temperatureText(), "72°") << "71.5 rounds away from zero";
  EXPECT_EQ(chip->feelsLikeText(), "Feels 69°");
  EXPECT_EQ(chip->cityText(), "Budapest");
  EXPECT_EQ(chip->conditionText(), "Rainy");
  // The label leaves out the feels-like line and joins the other three texts in this order.
  EXPECT_EQ(chip->accessibleLabel(), "72°, Rainy, Budapest");
  EXPECT_EQ(chip->pictogram().pictogram(), WeatherPictogram::waterDrop);
  EXPECT_EQ(chip->pictogram().colour(), 0xFF3B82F6u);
  // The chip sits at the header's right end, beside the greeting.
  int x = 0, y = 0;
  ASSERT_TRUE(chip->translate_coordinates(*window_, 0, 0, x, y));
  // x is the chip's left edge in window coordinates, so x plus its width is the right edge. In the
  // 420 wide window it has to lie beyond 360, which leaves less than 60 pixels for the header's
  // margin.
  EXPECT_GT(x + chip->get_allocated_width(), 420 - 60);
  EXPECT_LT(y, 120);
  shots("weather_chip_compact");

  chip->clicked();
  EXPECT_TRUE(visiblePageIs("WeatherScreen"));
}

TEST_F(HomeWeatherChipGuiTest, TheExpandedEmptyHomeCarriesTheChipAndNoWeatherShowsNothing) {
  layout(AppLayoutPreference::desktop);
  signIn("demo1@example.com");
  // Without a place (and no position service set) the chip takes no room.
  auto& home = showHome();
  // A missing place arrives as data with locationUnavailable set, not as an error, so waiting for
  // data ends here too.
  ASSERT_TRUE(pumpUntilDone([&] { return container_.read(homeWeatherProvider).hasData(); }));
  EXPECT_TRUE(container_.read(homeWeatherProvider).value().locationUnavailable);
  // Absence cannot be waited for, so the loop is run until idle first; a chip about to appear
  // would have done so by then.
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(findWidget<HomeWeatherChip>(home.homeList(), [](HomeWeatherChip& c) { return c.get_mapped(); }), nullptr);

  // Posted before the place is picked, because picking is what fetches. The values probe rounding
  // below zero: -0.5 is a half and goes away from zero to -1, while -3.2 goes to the nearest, -3.
  server_->call("POST", "/api/dev/weather", {{"weatherCode", 3}, {"temperatureF", -0.5}, {"feelsLikeF", -3.2}});
  pickBudapest();
  auto* chip = shownChip(home);
  ASSERT_NE(chip, nullptr) << "picking a place refreshes";
  EXPECT_EQ(chip->temperatureText(), "-1°");
  EXPECT_EQ(chip->feelsLikeText(), "Feels -3°");
  EXPECT_EQ(chip->conditionText(), "Partly cloudy");
  shots("weather_chip_expanded");
}

// The chip alone, its weather set by hand: the minute tick alone turns a clear day into a clear
// night at 22:00.
TEST(HomeWeatherChipTickGuiTest, TheMinuteTickTurnsDayIntoNightWithoutNewWeather) {
  // No fixture stands behind this test, so GTK is started here, and gtkmm's wrapper tables are set
  // up by hand on the next line since no application object does it.
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  Gtk::Main::init_gtkmm_internals();
  testsupport::TempDir dir;
  testsupport::ScopedTestPrefs prefs(dir.path());
  testsupport::ScopedLocalZone zone;
  platform::ScopedFakeClock clock;
  // The zone is fixed before this line, as the local time is converted through it. The clock is
  // set before the chip exists, so the chip's first reading is 21:59:30, still day.
  clock.setWallNow(toSystemTime(testsupport::localTime(2026, 6, 1, 21, 59, 30)));
  {
    // The inner scope ends the window, its chip and then the container while the fake clock, the
    // zone and the preferences still stand. The container is declared before the window so that it
    // outlives the chip that was given it.
    platform::state::ProviderContainer container;
    auto& weather = platform::state::notifierOf(container, homeWeatherProvider);
    // The provider's own first load has to finish before the state is set by hand, or its result
    // could replace that state later.
    ASSERT_TRUE(pumpUntilDone([&] { return !container.read(homeWeatherProvider).isLoading(); }));
    HomeWeatherState state;
    state.snapshot = HomeWeatherSnapshot{.temperatureF = 64, .feelsLikeF = 63, .weatherCode = 0};
    weather.setData(state);
    Gtk::Window window;
    auto* chip = Gtk::make_managed<HomeWeatherChip>(container);
    window.add(*chip);
    window.show_all();
    ASSERT_TRUE(testsupport::pumpUntilPainted(window));
    EXPECT_EQ(chip->conditionText(), "Sunny");
    EXPECT_EQ(chip->pictogram().pictogram(), WeatherPictogram::sun);
    EXPECT_EQ(chip->cityText(), "") << "no city line without a city";
    EXPECT_EQ(chip->accessibleLabel(), "64°, Sunny");
    // 21:59:30 plus 60 seconds is 22:00:30, just past the change to night. The texts are checked
    // with no turn of the loop between, so the tick has to run within advance() itself.
    clock.advance(std::chrono::seconds(60));
    EXPECT_EQ(chip->conditionText(), "Clear night");
    EXPECT_EQ(chip->pictogram().pictogram(), WeatherPictogram::moon);
    EXPECT_EQ(chip->pictogram().colour(), 0xFF94A3B8u);
    // Nothing usable: the chip takes no room.
    weather.setData(HomeWeatherState::unavailable());
    EXPECT_FALSE(chip->showing());
  }
  EXPECT_TRUE(pumpUntilIdle());
}

TEST_F(HomeNotificationTapGuiTest, ACompactChatTapPopsTheSettingsAndATapBeforeTheHomeIsReplayed) {
  layout(AppLayoutPreference::mobile);
  window_->set_default_size(420, 900);
  signIn("demo1@example.com");
  // Needs the token, so it comes after the sign-in; the app is still not mounted at this point.
  const auto chat = directWith("demo2@example.com");
  // Before the home exists the tap waits for it.
  NotificationService::instance().dispatchNotificationPayload(chat);
  mountApp();
  ASSERT_TRUE(pumpUntilDone([&] {
    auto* page = dynamic_cast<ChatScreen*>(app_->visiblePage());
    return page != nullptr;
  })) << "replayed when the home bound its handlers";
  // The stack lists what lies over the home, not the home itself. Exactly one entry also shows
  // that the waiting tap was not replayed twice.
  EXPECT_EQ(appNavigationStackObserver().stack(), (std::vector<std::string>{"chat/" + chat}));

  popToHome(appNavigator());
  pushAppPage(appNavigator(), pageForRoute("settings").value()).detach();
  // The push is detached, so the test waits for the stack to show the settings before it taps;
  // otherwise there might be nothing to pop.
  ASSERT_TRUE(pumpUntilDone([&] { return appNavigationStackObserver().stack() == std::vector<std::string>{"settings"}; }));
  NotificationService::instance().dispatchNotificationPayload(chat);
  ASSERT_TRUE(pumpUntilDone([&] { return dynamic_cast<ChatScreen*>(app_->visiblePage()) != nullptr; }));
  EXPECT_EQ(appNavigationStackObserver().stack(), (std::vector<std::string>{"chat/" + chat})) << "settings popped first";

  // The pet tracking opens over the home; an empty ticket id does nothing.
  NotificationService::instance().dispatchNotificationPayload(std::string("kitten_tracking"));
  EXPECT_TRUE(visiblePageIs("KittenTrackingScreen"));
  EXPECT_EQ(appNavigationStackObserver().stack().size(), 1u) << "the chat was popped first";
  // The prefix with no id after it and a wholly empty payload both have to leave the page as it
  // is. The loop runs until idle afterwards, so a page wrongly opened would be on top by the
  // check.
  NotificationService::instance().dispatchNotificationPayload(std::string("journal_ticket:"));
  NotificationService::instance().dispatchNotificationPayload(std::string());
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(visiblePageIs("KittenTrackingScreen"));
}

// The home that comes into a window laid out already builds its layout as the navigator puts it
// there; the tap that came before it goes on after that, once.
TEST_F(HomeNotificationTapGuiTest, ATapBeforeTheHomeIsReplayedWhenTheHomeComesIntoALaidOutWindow) {
  layout(AppLayoutPreference::mobile);
  window_->set_default_size(420, 900);
  // Logs in on the server alone: directWith gets its token while the app stays signed out and
  // mounts the splash instead of the home.
  token_ = server_->login("demo1@example.com")["accessToken"].get<std::string>();
  const auto chat = directWith("demo2@example.com");
  mountApp();  // the splash, painted
  NotificationService::instance().dispatchNotificationPayload(chat);
  // The sign-in is what brings the home in, into a window that already has its size, with the tap
  // waiting since before.
  signIn("demo1@example.com");
  ASSERT_TRUE(pumpUntilDone([&] { return dynamic_cast<ChatScreen*>(app_->visiblePage()) != nullptr; }))
      << "the tap was not replayed";
  // Lets a second replay, if there were one, reach the stack before it is compared.
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(appNavigationStackObserver().stack(), (std::vector<std::string>{"chat/" + chat}));
}

TEST_F(HomeNotificationTapGuiTest, ExpandedTapsOpenTheChatInThePanelAndTicketsOnlyWhenTheJournalHasThem) {
  layout(AppLayoutPreference::desktop);
  signIn("demo1@example.com");
  const auto chat = directWith("demo2@example.com");
  auto db = container_.read(localDbInputProvider);
  ASSERT_NE(db, nullptr);
  // The database has to be open before the ticket row can be saved. The later tap looks for this
  // row by its localId.
  platform::blockOn(db->init());
  JournalItemRow ticket;
  ticket.localId = "ticket-7";
  ticket.kind = "ticket";
  ticket.title = "Flight to Lisbon";
  platform::blockOn(db->saveJournalItem(ticket));
  // A tap before the home: replayed once the home knows it is expanded.
  NotificationService::instance().dispatchNotificationPayload(chat);
  auto& home = showHome();
  ASSERT_TRUE(pumpUntilDone([&] { return home.model().selection() == std::optional<std::string>(chat); }));
  EXPECT_TRUE(appNavigationStackObserver().stack().empty()) << "opened in the panel, not pushed";
  // Moves everything away from where the tap should lead: no selection, another tab and a page
  // over the home. The checks after the tap show that all three are put right.
  home.selectWindowsConversation(std::nullopt);
  home.selectTab(1);
  pushAppPage(appNavigator(), pageForRoute("settings").value()).detach();
  ASSERT_TRUE(pumpUntilDone([&] { return !appNavigationStackObserver().stack().empty(); }));

  NotificationService::instance().dispatchNotificationPayload(chat);
  ASSERT_TRUE(pumpUntilDone([&] { return dynamic_cast<HomeScreen*>(app_->visiblePage()) != nullptr; }));
  EXPECT_EQ(home.model().tab(), 0);
  EXPECT_EQ(home.model().selection(), std::optional<std::string>(chat)) << "the chat opens in the main panel";
  EXPECT_TRUE(appNavigationStackObserver().stack().empty());

  // A ticket the journal does not hold only returns to the plain home.
  NotificationService::instance().dispatchNotificationPayload(std::string("journal_ticket:nope"));
  // The chat is still selected from the tap before, so the selection going empty is the sign that
  // this tap has been handled. The idle wait then gives a wrongly opened ticket page time to show.
  ASSERT_TRUE(pumpUntilDone([&] { return !home.model().selection().has_value(); }));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(dynamic_cast<HomeScreen*>(app_->visiblePage()) != nullptr);
  NotificationService::instance().dispatchNotificationPayload(std::string("journal_ticket:ticket-7"));
  EXPECT_TRUE(visiblePageIs("JournalTicketPreviewScreen"));

  // The pet tracking keeps the selection and goes to tab 0.
  home.selectWindowsConversation(chat);
  home.selectTab(1);
  NotificationService::instance().dispatchNotificationPayload(std::string("kitten_tracking"));
  EXPECT_TRUE(visiblePageIs("KittenTrackingScreen"));
  EXPECT_EQ(home.model().tab(), 0);
  EXPECT_EQ(home.model().selection(), std::optional<std::string>(chat));
}

TEST_F(HomeNotificationTapGuiTest, TapsWhileNoHomeIsBoundWaitTheLastOnePerKind) {
  auto& n = NotificationService::instance();
  std::vector<std::string> seen;
  // The service is one instance for the whole process, so handlers may be bound already; with them
  // gone, taps wait.
  n.clearNavigationHandlers();
  n.dispatchNotificationPayload(std::string("first"));
  n.dispatchNotificationPayload(std::string("second"));
  n.dispatchNotificationPayload(std::string("journal_ticket:t1"));
  // Each bind hands over the waiting tap of its kind at once, without the loop turning. "second"
  // has taken the place of "first", the ticket waits apart from the chats, and "pets" stays out
  // because no such tap came.
  n.bindConversationOpened([&](const std::string& id) { seen.push_back("chat " + id); });
  n.bindJournalTicketOpened([&](const std::string& id) { seen.push_back("ticket " + id); });
  n.bindKittenTrackingOpened([&] { seen.push_back("pets"); });
  EXPECT_EQ(seen, (std::vector<std::string>{"chat second", "ticket t1"})) << "a later tap replaces the earlier";
  n.bindConversationOpened([&](const std::string& id) { seen.push_back("again " + id); });
  EXPECT_EQ(seen.size(), 2u) << "a replayed tap is handed over once";
  // The handlers hold a reference to the local vector, so they are unbound before it goes.
  n.clearNavigationHandlers();
}

}  // namespace
