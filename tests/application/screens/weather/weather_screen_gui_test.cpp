// The weather screen under Xvfb: a tap on the home chip opens it against the devserver (waiting
// view, then the data fading in), a pull asks for a manual refresh with 15-minute steps and the
// server's refusal before `manualRefreshAllowedAt` keeps the shown weather, a covering page stops
// every painter's ticks; and screenshots of a clear day, a clear night, rain and snow in both
// themes and languages (test-artifacts/weather/).
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <nlohmann/json.hpp>

#include "application/core/shell/app_navigation.h"
#include "application/core/weather/home_weather_notifier.h"
#include "application/core/weather/weather_location_prefs.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/weather/weather_screen.h"
#include "application/widgets/kit/vantrel_refresh_indicator.h"
#include "application/widgets/weather_ui/home_weather_chip.h"
#include "platform/async/clock.h"
#include "support/gui_helpers.h"
#include "support/pointer_events.h"
#include "support/scoped_test_prefs.h"
#include "tests/application/core/weather/local_zone.h"
#include "application/screens/home/home_list.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
using json = nlohmann::json;
using testsupport::findWidget;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;

namespace {

// Real time passes on the main loop (frames keep coming) for `ms`.
void weatherScreenPumpFor(int ms) {
  // The monotonic clock counts microseconds, so 2000 ms puts the deadline 2,000,000 after now. The
  // cast comes before the multiplication to keep the product in 64 bits, and a change of the wall
  // clock cannot shorten or stretch the wait.
  const gint64 end = g_get_monotonic_time() + gint64(ms) * 1000;
  // Whatever is ready is dispatched without blocking (FALSE), then the thread sleeps 2 ms. The
  // sleep keeps the loop from spinning while frame ticks and timers still get their turn soon
  // after they fall due.
  while (g_get_monotonic_time() < end) {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    g_usleep(2000);
  }
}

// Fixture for the tests that run the screen inside the whole app on the home page. openFromChip()
// takes the user's way in, and calls() shows what reached the server, so a test can check both
// ends of a refresh.
class WeatherScreenGuiTest : public testsupport::HomeGuiFixture {
 protected:
  void SetUp() override {
    HomeGuiFixture::SetUp();
    // Posted before a test signs in, so the first forecast fetched already carries these values.
    // The checks below rest on them: wind 30 gives the "30" among the card's figures and the 60
    // rain particles.
    server_->call("POST", "/api/dev/weather", {{"weatherCode", 63}, {"windSpeed", 30}});
  }
  // Returns null when the chip or the screen does not turn up in time. It uses EXPECT because
  // gtest's ASSERT macros need a function returning void, so a caller has to assert the pointer
  // before using it.
  WeatherScreen* openFromChip() {
    layout(AppLayoutPreference::mobile);
    window_->set_default_size(420, 900);
    // blockOn runs the task to its end, so the place is settled before the sign-in and before home
    // is built.
    platform::blockOn(platform::state::notifierOf(container_, weatherLocationProvider)
                          .setManualPlace({"Budapest", std::nullopt, std::string("fr"), 47.4979, 19.0402}));
    signIn("demo1@example.com");
    auto& home = showHome();
    HomeWeatherChip* chip = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] {
      // The search takes a mapped chip alone, since the click that follows goes to a widget that
      // must be on screen.
      chip = findWidget<HomeWeatherChip>(home.homeList(), [](HomeWeatherChip& c) { return c.get_mapped(); });
      return chip != nullptr;
    }));
    if (!chip) return nullptr;
    testsupport::clickWidget(GTK_WIDGET(chip->gobj()));
    WeatherScreen* screen = nullptr;
    // The cast gives null while another page is visible, so the lambda both polls and leaves the
    // found screen in the variable. After a timeout the function returns that null.
    EXPECT_TRUE(pumpUntilDone([&] { return (screen = dynamic_cast<WeatherScreen*>(app_->visiblePage())) != nullptr; }));
    return screen;
  }
  // Each use is a new request for the server's record, in the order the calls came. An index into
  // it holds as long as the record just grows; posting to the same path starts it over.
  json calls() { return server_->call("GET", "/api/dev/weather")["calls"]; }
  // A base class is constructed before the members of the derived one, so dir_ already exists
  // here, and these prefs are gone again before it is.
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
};

TEST_F(WeatherScreenGuiTest, TheChipOpensTheScreenWhoseDataFadesInAndAPullRefreshesByHand) {
  auto* screen = openFromChip();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return screen->shownView() == "data"; }));
  // The "data" view appears before the fade is over. The texts are read after both the fade has
  // reached 1.0 and the card reports itself settled.
  ASSERT_TRUE(pumpUntilDone([&] { return screen->entryProgress() >= 1.0 && screen->card().settled(); }));
  auto& card = screen->card();
  EXPECT_EQ(card.temperatureText(), "72°F") << "71.5 °F shown as the server gives it, rounded";
  EXPECT_EQ(card.labelText(), "Rainy");
  EXPECT_EQ(card.feelsLikeText(), "Feels 69°");
  EXPECT_EQ(card.placeText(), "Budapest");
  EXPECT_EQ(card.statTexts(), (std::vector<std::string>{"55%", "30", "1014"}));
  EXPECT_EQ(card.icon().condition(), WeatherCondition::rain);
  EXPECT_EQ(screen->effects().field().particles().size(), 60u) << "rain at 30 km/h: 0.6 of 100";
  EXPECT_FALSE(screen->nextHour().get_visible()) << "the demo source is openmeteo";
  EXPECT_TRUE(screen->chart().get_visible());
  EXPECT_EQ(screen->daily().rowTexts().size(), 7u);
  EXPECT_EQ(screen->daily().rowTexts()[0][0], "Today");
  // The first-frame ask for 15-minute steps went out.
  ASSERT_TRUE(pumpUntilDone([&] {
    // The record is searched as a whole because this ask may stand before or after other calls;
    // its position is not part of the check.
    for (const auto& c : calls())
      if (c["include15min"] == true && c["manual"] == false) return true;
    return false;
  }));
  testsupport::screenshot(*window_, "weather_from_chip_rain", "weather");

  // A pull: a forced, manual refresh with 15-minute steps.
  const std::size_t before = calls().size();
  screen->refreshIndicator().refresh();
  ASSERT_TRUE(pumpUntilDone([&] { return calls().size() > before; }));
  const json pulled = calls()[before];
  EXPECT_EQ(pulled["manual"], true);
  EXPECT_EQ(pulled["include15min"], true);
  // The server records a call before the app has handled the answer. Reading the state without
  // this wait could give the value from before the pull.
  ASSERT_TRUE(pumpUntilDone([&] { return !platform::state::notifierOf(container_, homeWeatherProvider).refreshing(); }));
  const auto allowed = container_.read(homeWeatherProvider).value().manualRefreshAllowedAt;
  ASSERT_TRUE(allowed);
  // This is a lower bound, so the time between the answer and the check does not matter unless it
  // eats up the margin.
  EXPECT_GT(*allowed, nowTimestamp() + std::chrono::minutes(4));

  // A second pull before that time is refused by the server; the weather stays shown.
  const std::size_t second = calls().size();
  screen->refreshIndicator().refresh();
  // The count has to rise here too: the refusal is the server's answer, so the second pull must
  // still reach it and not be held back in the app.
  ASSERT_TRUE(pumpUntilDone([&] { return calls().size() > second; }));
  ASSERT_TRUE(pumpUntilDone([&] { return !platform::state::notifierOf(container_, homeWeatherProvider).refreshing(); }));
  EXPECT_EQ(screen->shownView(), "data");
  EXPECT_EQ(card.temperatureText(), "72°F");
}

TEST_F(WeatherScreenGuiTest, ACoveringPageStopsEveryTickAndUncoveringResumes) {
  auto* screen = openFromChip();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return screen->shownView() == "data" && screen->effects().ticker().running(); }));
  ASSERT_TRUE(pumpUntilDone([&] { return screen->entryProgress() >= 1.0; }));
  // The total runs on across the painters and does not start at zero for this test, so the checks
  // compare it with a value taken just before.
  const auto running = weatherPainterTicksTotal();
  ASSERT_TRUE(pumpUntilDone([&] { return weatherPainterTicksTotal() > running + 10; })) << "the painters move";

  // The task is detached so the test can go on while the page lies on top; popAppRoute below takes
  // it off again.
  pushAppPage(appNavigator(), AppPage{"OrlaineLocationPeeksScreen", ""}).detach();
  ASSERT_TRUE(pumpUntilDone([&] { return !screen->animationsAllowed(); }));
  EXPECT_FALSE(screen->background().ticker().running());
  EXPECT_FALSE(screen->effects().ticker().running());
  EXPECT_FALSE(screen->card().icon().ticker().running());
  // Taken once the three tickers are known to have stopped. From here the count must stay exactly
  // equal through two seconds of running main loop, in which a forgotten tick callback would show.
  const auto covered = weatherPainterTicksTotal();
  weatherScreenPumpFor(2000);
  EXPECT_EQ(weatherPainterTicksTotal(), covered) << "no frame while covered";

  popAppRoute(appNavigator());
  // Permission to animate and a running ticker are separate states, so both are awaited before
  // ticks are counted again.
  ASSERT_TRUE(pumpUntilDone([&] { return screen->animationsAllowed() && screen->effects().ticker().running(); }));
  ASSERT_TRUE(pumpUntilDone([&] { return weatherPainterTicksTotal() > covered + 10; }));
  EXPECT_GE(screen->entryProgress(), 1.0) << "no new fade after uncovering";

  // The app in the background pauses them too.
  platform::state::notifierOf(container_, appInForegroundProvider).set(false);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(screen->animationsAllowed());
  EXPECT_FALSE(screen->background().ticker().running());
  platform::state::notifierOf(container_, appInForegroundProvider).set(true);
}

TEST_F(WeatherScreenGuiTest, NoPlaceShowsTheLocationMessageAndRetryRunsAManualRefresh) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  showHome();
  // The provider reaches data even with no place set, so having data does not mean there is
  // weather to show. The screen's "error" view below is the proof.
  ASSERT_TRUE(pumpUntilDone([&] { return container_.read(homeWeatherProvider).hasData(); }));
  pushAppPage(appNavigator(), AppPage{"WeatherScreen", ""}).detach();
  WeatherScreen* screen = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (screen = dynamic_cast<WeatherScreen*>(app_->visiblePage())) != nullptr; }));
  ASSERT_TRUE(pumpUntilDone([&] { return screen->shownView() == "error"; }));
  EXPECT_EQ(screen->errorMessage().get_text(), "Allow location access in system settings to see weather near you.");
  // A place whose forecasts fail: still no weather to show. The place's own fetch may be followed
  // by the screen's quarter-hour ask, queued behind it: both fail.
  server_->call("POST", "/api/dev/weather", {{"weatherCode", 63}, {"failures", {500, 500, 500}}});
  platform::blockOn(platform::state::notifierOf(container_, weatherLocationProvider)
                        .setManualPlace({"Budapest", std::nullopt, std::string("hu"), 47.4979, 19.0402}));
  auto& notifier = platform::state::notifierOf(container_, homeWeatherProvider);
  // An idle notifier alone would also be true before the fetch starts. A recorded call shows that
  // it began, and the second condition that it ended.
  ASSERT_TRUE(pumpUntilDone([&] { return !calls().empty() && !notifier.refreshing(); }));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(screen->shownView(), "error");
  // The upstream answers again (the server's record of calls starts over).
  server_->call("POST", "/api/dev/weather", {{"weatherCode", 63}});
  // Read after the post above, because that post restarts the record and an older count would
  // point past its end.
  const std::size_t before = calls().size();
  testsupport::clickWidget(GTK_WIDGET(screen->retryButton().gobj()));
  ASSERT_TRUE(pumpUntilDone([&] {
    // One copy serves the whole pass, so the size and the entries belong to the same record.
    const auto c = calls();
    for (std::size_t i = before; i < c.size(); ++i)
      if (c[i]["manual"] == true && c[i]["include15min"] == true) return true;
    return false;
  }));
  ASSERT_TRUE(pumpUntilDone([&] { return screen->shownView() == "data"; }));
}

// The screen alone over weather set by hand at a fixed time: the four skies, light and dark,
// English and Hungarian.
TEST(WeatherScreenShotsGuiTest, DayNightRainAndSnowInBothThemesAndLanguages) {
  // There is no app fixture here, so the test starts GTK itself. gtk_init_check returns false
  // without a display where gtk_init would end the process.
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  // The C call above does not set up gtkmm's own type and wrapper tables, which the C++ widgets
  // need before the first one is made.
  Gtk::Main::init_gtkmm_internals();
  testsupport::TempDir dir;
  testsupport::ScopedTestPrefs prefs(dir.path());
  testsupport::ScopedLocalZone zone;
  // The first two rows share code 0 and the wind and differ just in the hour, 13 against 23, so
  // the hour alone makes the day or night sky.
  struct Shot {
    const char* name;
    int code, hour;
    double wind;
  } shots[] = {{"day", 0, 13, 8}, {"night", 0, 23, 8}, {"rain", 63, 13, 30}, {"snow", 73, 9, 8}};
  for (const bool hu : {false, true})
    for (const bool dark : {false, true})
      for (const auto& s : shots) {
        // The clock is declared before the container, so it is destroyed after it, and providers
        // never outlive the time they read. Two languages, two themes and four skies make 16
        // passes, each with a fresh pair.
        platform::ScopedFakeClock clock;
        clock.setWallNow(toSystemTime(testsupport::localTime(2026, 12, 28, s.hour, 0)));
        platform::state::ProviderContainer container;
        setAppProviderContainerForTesting(&container);
        platform::state::notifierOf(container, appLanguageProvider).hydrate(hu ? AppLanguage::hu : AppLanguage::en);
        auto& weather = platform::state::notifierOf(container, homeWeatherProvider);
        // The provider's own first load must be over before setData below; if it finished later,
        // it could replace the state set by hand.
        ASSERT_TRUE(pumpUntilDone([&] { return !container.read(homeWeatherProvider).isLoading(); }));
        HomeWeatherState state;
        state.snapshot = HomeWeatherSnapshot{.temperatureF = 41.6, .feelsLikeF = 37.2, .weatherCode = s.code,
                                             .city = std::string("Paris"), .countryCode = std::string("FR"),
                                             .humidity = 81, .windSpeed = s.wind, .pressure = 1009.4};
        const auto base = testsupport::localTime(2026, 12, 28, s.hour, 0);
        // The temperatures repeat every four hours: 41.5, 43, 44.5, 40. This gives the chart a
        // curve and not a flat line.
        for (int i = 1; i <= 8; ++i)
          state.hourlyRestOfToday.push_back({base + std::chrono::hours(i), 40.0 + (i % 4) * 1.5, 39, s.code, true});
        // The day runs from 28 to 32, so the last row relies on localTime carrying over into
        // January. The first row has no value in its last field, the others 20, 40, 60 and 80, so
        // both forms are drawn.
        for (int i = 0; i < 5; ++i)
          state.dailyForecast.push_back({testsupport::localTime(2026, 12, 28 + i, 0, 0), s.code, 45.0 + i, 33.0 + i / 2.0,
                                         i == 0 ? std::optional<int>() : std::optional<int>(20 * i)});
        // With this source the next-hour part has its four slots; the test above expects it hidden
        // for openmeteo.
        state.source = WeatherSource::openweathermap;
        for (int i = 0; i < 4; ++i)
          state.quarterHourly.push_back({base + std::chrono::minutes(15 * i), 41.0 + i * 0.4, 38, s.code, true});
        weather.setData(state);
        // The default settings object is shared by the whole process, so the dark preference is
        // set back at the end of the pass.
        auto settings = Gtk::Settings::get_default();
        settings->property_gtk_application_prefer_dark_theme() = dark;
        {
          Gtk::Window window;
          window.set_default_size(420, 1100);
          auto* screen = Gtk::make_managed<WeatherScreen>();
          window.add(*screen);
          window.show_all();
          ASSERT_TRUE(pumpUntilDone([&] { return screen->entryProgress() >= 1.0 && screen->card().settled(); }));
          ASSERT_TRUE(testsupport::pumpUntilPainted(window));
          EXPECT_EQ(screen->nextHour().slotTexts().size(), 4u);
          EXPECT_EQ(screen->daily().rowTexts()[0][0], hu ? "Ma" : "Today");
          testsupport::screenshot(window, std::string("weather_") + s.name + (dark ? "_dark" : "_light") + (hu ? "_hu" : "_en"),
                                  "weather");
          // The screen is taken out and deleted while the container, the fake clock and the window
          // still exist. Pumping afterwards lets work it left queued run before the container is
          // disposed.
          window.remove();
          delete screen;
          ASSERT_TRUE(pumpUntilIdle());
        }
        settings->property_gtk_application_prefer_dark_theme() = false;
        container.dispose();
        // The container is local to this pass, so the global pointer to it must be cleared before
        // it goes out of scope.
        setAppProviderContainerForTesting(nullptr);
      }
}

}  // namespace
