// The home weather against the development server: the picked place's forecast and its cache,
// the IP position and place names on the desktop, the retry rule, the last good weather kept
// after a failed refresh, one refresh at a time with a later 15-minute request, the poll timer,
// and the assistant's copy of the weather.
#include "application/core/weather/home_weather_notifier.h"

#include "application/core/assistant_location/orlaine_location_prefs.h"
#include "application/core/weather/orlaine_weather_sync.h"
#include "application/core/weather/weather_cache.h"
#include "application/core/weather/weather_daytime.h"
#include "application/core/weather/weather_location_prefs.h"
#include "platform/async/clock.h"
#include "support/scoped_test_prefs.h"
#include "support/shared_state_fixture.h"
#include "tests/application/core/pets/fake_device_location.h"

using nlohmann::json;
using namespace vantrel;
using testsupport::pumpUntil;

namespace {

using FakeLocation = testsupport::FakeDeviceLocation;

class HomeWeatherTest : public testsupport::SharedStateTest {
 protected:
  void SetUp() override {
    SharedStateTest::SetUp();
    // At the start of a poll slot: the fake clock moves on while a case waits (10 ms a turn), and
    // from a moment just before a slot's end it would reach the poll, a fetch no case asked for.
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    clock_.setWallNow(toSystemTime(now + timeUntilNextPollSlot(now) + std::chrono::seconds(1)));
    prefs_ = std::make_unique<testsupport::ScopedTestPrefs>(dir_->path());
    server_->call("POST", "/api/dev/weather", json::object());
    server_->call("POST", "/api/dev/orlaine/reset", json::object());
    signIn("demo1@example.com", false);
  }
  void TearDown() override {
    SharedStateTest::TearDown();
    prefs_.reset();
  }
  void pickPlace(double lat, double lon, const char* name, const char* code) {
    auto& n = platform::state::notifierOf(*container_, weatherLocationProvider);
    platform::blockOn(n.setManualPlace({name, std::nullopt, std::string(code), lat, lon}));
  }
  HomeWeatherNotifier& weather() { return platform::state::notifierOf(*container_, homeWeatherProvider); }
  // The first value, the fake clock moving on (the retry pause runs on it).
  HomeWeatherState firstValue() {
    EXPECT_TRUE(pumpUntil([&] {
      clock_.advance(std::chrono::milliseconds(10));
      return !container_->read(homeWeatherProvider).isLoading();
    }));
    const auto* v = container_->read(homeWeatherProvider).valueOrNull();
    return v ? *v : HomeWeatherState{};
  }
  json calls() { return server_->call("GET", "/api/dev/weather")["calls"]; }
  json assistantWeather() { return server_->call("GET", "/api/dev/orlaine")["weather"]; }
  void failNext(json statuses) { server_->call("POST", "/api/dev/weather", {{"failures", statuses}}); }

  platform::ScopedFakeClock clock_;
  std::unique_ptr<testsupport::ScopedTestPrefs> prefs_;
};

TEST_F(HomeWeatherTest, APickedPlaceLoadsItsForecastCachesItAndAFreshCacheIsShownWithoutAsking) {
  pickPlace(47.4979, 19.0402, "Budapest", "hu");
  const auto s = firstValue();
  ASSERT_TRUE(s.usable());
  EXPECT_EQ(s.snapshot->temperatureF, 71.5);
  EXPECT_EQ(s.snapshot->city, std::optional<std::string>("Budapest"));
  EXPECT_EQ(s.snapshot->countryCode, std::optional<std::string>("HU"));
  EXPECT_EQ(s.dailyForecast.size(), 7u);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0]["lat"], "47.4979");
  EXPECT_EQ(calls()[0]["include15min"], false);
  const auto cached = loadWeatherCache();
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->accuracyM, 1000);
  EXPECT_EQ(cached->city, std::optional<std::string>("Budapest"));
  EXPECT_EQ(cached->state.snapshot, s.snapshot);

  // A new load within the same poll slot shows the cache and asks nothing.
  clock_.setWallNow(toSystemTime(cached->fetchedAt));
  container_->invalidate(homeWeatherProvider);
  EXPECT_EQ(firstValue().snapshot, s.snapshot);
  EXPECT_EQ(calls().size(), 1u);
  // Once the slot has passed, the cache only lends its position.
  clock_.setWallNow(clock_.wallNow() + std::chrono::hours(2));
  container_->invalidate(homeWeatherProvider);
  EXPECT_TRUE(firstValue().usable());
  EXPECT_EQ(calls().size(), 2u);
}

TEST_F(HomeWeatherTest, OnTheDesktopTheIpPositionIsUsedAndThePlaceNamed) {
  auto& prefs = prefs_->prefs();
  // Without the services' addresses nothing is asked and the location is unavailable.
  const auto none = firstValue();
  EXPECT_TRUE(none.locationUnavailable);
  EXPECT_FALSE(none.snapshot);
  EXPECT_EQ(calls().size(), 0u);

  prefs.setString(kWeatherIpGeolocationUrlKey, server_->url() + "/api/dev/ipgeo");
  prefs.setString(kWeatherGeocodingUrlKey, server_->url() + "/api/dev/geo");
  container_->invalidate(homeWeatherProvider);
  const auto s = firstValue();
  ASSERT_TRUE(s.usable());
  EXPECT_EQ(s.snapshot->city, std::optional<std::string>("Budapest")) << "the populated place, not the county";
  EXPECT_EQ(s.snapshot->countryCode, std::optional<std::string>("HU"));
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0]["lat"], "47.4979");
  EXPECT_EQ(loadWeatherCache()->accuracyM, 5000);
}

TEST_F(HomeWeatherTest, AnUbuntuTouchSessionUsesTheDevicePositionAndKeepsAGoodFix) {
  struct Handset {
    Handset() { g_setenv("FORM_FACTOR", "handset", TRUE); }
    ~Handset() { g_unsetenv("FORM_FACTOR"); }
  } handset;
  auto fake = std::make_shared<FakeLocation>();
  platform::state::notifierOf(*container_, deviceLocationSourceProvider).set(fake);
  prefs_->prefs().setString(kWeatherGeocodingUrlKey, server_->url() + "/api/dev/geo");
  fake->denied = true;
  EXPECT_TRUE(firstValue().locationUnavailable) << "a refused permission";
  EXPECT_EQ(calls().size(), 0u);

  fake->denied = false;
  fake->next = PositionFix{.lat = 47.1, .lng = 19.2, .accuracy = 150};
  container_->invalidate(homeWeatherProvider);
  const auto s = firstValue();
  ASSERT_TRUE(s.usable());
  EXPECT_EQ(s.snapshot->city, std::optional<std::string>("Budapest"));
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0]["lat"], "47.1");
  const int fixes = fake->asked;
  // 150 m is good enough: a plain refresh takes no new fix; a forced one does.
  platform::blockOn(weather().refresh(false));
  EXPECT_EQ(fake->asked, fixes);
  platform::blockOn(weather().refresh(true));
  EXPECT_EQ(fake->asked, fixes + 1);
  // A coarse fix (above 8000 m) shows no city.
  fake->next = PositionFix{.lat = 47.1, .lng = 19.2, .accuracy = 8001};
  platform::blockOn(weather().refresh(true));
  EXPECT_EQ(container_->read(homeWeatherProvider).value().snapshot->city, std::nullopt);
}

TEST_F(HomeWeatherTest, BusyAnswersAreRetriedOnceAndAFailedRefreshKeepsTheLastGoodWeather) {
  pickPlace(47.5, 19.0, "Budapest", "HU");
  failNext({503});
  const auto s = firstValue();
  ASSERT_TRUE(s.usable()) << "503 then 200";
  EXPECT_EQ(calls().size(), 2u);

  for (const auto& [statuses, asked] : {std::pair{json{503, 503}, 2u}, std::pair{json{500}, 1u}}) {
    failNext(statuses);
    auto r = weather().refresh(false);
    ASSERT_TRUE(pumpUntil([&] {
      clock_.advance(std::chrono::milliseconds(10));
      return r.isDone();
    }));
    const auto* after = container_->read(homeWeatherProvider).valueOrNull();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->snapshot, s.snapshot) << statuses.dump() << ": the good weather stays";
    EXPECT_EQ(calls().size(), asked) << statuses.dump();
  }

  // The first load failing the same way publishes the location-unavailable state.
  failNext({500});
  prefs_->prefs().remove(kWeatherCachePrefKey);
  container_->invalidate(homeWeatherProvider);
  EXPECT_TRUE(firstValue().locationUnavailable);
}

TEST_F(HomeWeatherTest, OneRefreshAtATimeAQuarterHourAskRunsAfterAndThePollTimerRefreshes) {
  pickPlace(47.5, 19.0, "Budapest", "HU");
  ASSERT_TRUE(firstValue().usable());
  ASSERT_EQ(calls().size(), 1u);
  auto first = weather().refresh(false);
  auto dropped = weather().refresh(true);
  auto quarter = weather().refresh(false, true);
  EXPECT_TRUE(dropped.isDone());
  EXPECT_TRUE(quarter.isDone());
  ASSERT_TRUE(pumpUntil([&] { return calls().size() == 3 && !weather().refreshing(); }));
  EXPECT_EQ(calls()[1]["include15min"], false);
  EXPECT_EQ(calls()[2]["include15min"], true) << "the 15-minute ask ran once, after";
  ASSERT_TRUE(pumpUntil([&] { return !container_->read(homeWeatherProvider).value().quarterHourly.empty(); }));

  // The next wall-clock slot starts a refresh by itself.
  clock_.advance(timeUntilNextPollSlot(weatherNow()) + std::chrono::milliseconds(1));
  EXPECT_TRUE(pumpUntil([&] { return calls().size() == 4; }));
}

TEST_F(HomeWeatherTest, TheAssistantGetsTheWeatherOnlyWhileLocationSharingIsOn) {
  pickPlace(47.5, 19.0, "  ", "HU");
  const auto s = firstValue();
  ASSERT_TRUE(s.usable());
  ASSERT_TRUE(pumpUntil([&] { return assistantWeather().size() == 1; }));
  const auto sent = assistantWeather()[0];
  EXPECT_EQ(sent["keys"], json({"currentF", "feelsLikeF", "weatherCode", "hourly", "daily"})) << "no blank city";
  EXPECT_EQ(sent["body"]["hourly"].size(), 12u) << "14 steps offered, 12 sent";
  EXPECT_EQ(sent["body"]["daily"].size(), 4u);
  EXPECT_EQ(sent["body"]["currentF"], 71.5);

  // The switch as this device holds it decides; the position sync it starts finds no fix here.
  platform::state::notifierOf(*container_, deviceLocationSourceProvider).set(std::make_shared<FakeLocation>());
  auto& peeks = platform::state::notifierOf(*container_, orlaineLocationPeekProvider);
  platform::blockOn(peeks.setEnabled(false));
  ASSERT_FALSE(container_->read(orlaineLocationPeekProvider).enabled);
  platform::blockOn(syncHomeWeatherForOrlaine(*container_, s));
  platform::blockOn(peeks.setEnabled(true));
  setInput(*container_, isOfflineInputProvider, true);
  platform::blockOn(syncHomeWeatherForOrlaine(*container_, s));
  setInput(*container_, isOfflineInputProvider, false);
  platform::blockOn(syncHomeWeatherForOrlaine(*container_, HomeWeatherState::unavailable()));
  EXPECT_EQ(assistantWeather().size(), 1u);
  platform::blockOn(syncHomeWeatherForOrlaine(*container_, s));
  EXPECT_EQ(assistantWeather().size(), 2u);
}

}  // namespace
