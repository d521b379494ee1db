// The weather place: the stored selection and how it reads back, what picking a place and
// switching the mode store, the search hits' second line and which answers give hits.
#include "application/core/weather/weather_location_prefs.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/async/async.h"
#include "platform/state/state.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"

using namespace vantrel;
using nlohmann::json;

namespace {

// Follows a weather place from a search answer to the stored selection: JSON is turned into hits,
// a hit builds its second line, and a picked hit is written to the preferences and published by
// the provider. The hit cases work on literal values alone, while the storage cases share a
// fixture with its own preferences and container. There the same selection is looked at from two
// sides, the raw keys and the provider's value, and loadSavedWeatherLocation rebuilds it from the
// keys.
TEST(WeatherCityHit, TheSubtitleJoinsRegionAndUpperCaseCountryWhenNotBlank) {
  struct Case {
    std::optional<std::string> admin1, country;
    const char* subtitle;
  };
  // Each part is dropped when missing or blank, and the comma goes with it, so "Pest" with a blank
  // country gives "Pest", not "Pest, ".
  for (const Case& c : {Case{"Pest", "hu", "Pest, HU"}, Case{"  ", "hu", "HU"}, Case{std::nullopt, "at", "AT"},
                        Case{"Pest", " ", "Pest"}, Case{"Pest", std::nullopt, "Pest"}, Case{"", "", ""},
                        Case{std::nullopt, std::nullopt, ""}}) {
    WeatherCityHit hit{"Budaörs", c.admin1, c.country, 47.46, 18.96};
    EXPECT_EQ(hit.subtitle(), c.subtitle) << c.admin1.value_or("(none)") << " / " << c.country.value_or("(none)");
  }
}

TEST(WeatherCityHit, SearchAnswersGiveHitsOnlyForNamedPlacesWithCoordinates) {
  // Of seven entries only Budapest and Debrecen pass. Coordinates given as text are refused rather
  // than converted, but whole numbers such as 47 are fine; a name must be text and not blank, and
  // an entry that is not an object is skipped without losing the others.
  const json answer = {{"results",
                        {{{"name", " Budapest "}, {"latitude", 47.5}, {"longitude", 19.04}, {"admin1", " Budapest "}, {"country_code", "HU"}},
                         {{"name", "No latitude"}, {"longitude", 19}},
                         {{"name", "   "}, {"latitude", 1}, {"longitude", 2}},
                         {{"name", "Text coordinates"}, {"latitude", "47"}, {"longitude", "19"}},
                         "Szeged",
                         {{"name", 5}, {"latitude", 1}, {"longitude", 2}},
                         {{"name", "Debrecen"}, {"latitude", 47}, {"longitude", 21}, {"admin1", "  "}}}}};
  const auto hits = weatherCityHitsOf(answer);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].name, "Budapest");
  EXPECT_EQ(hits[0].admin1, std::optional<std::string>("Budapest"));
  EXPECT_EQ(hits[0].countryCode, std::optional<std::string>("HU"));
  EXPECT_DOUBLE_EQ(hits[0].latitude, 47.5);
  EXPECT_EQ(hits[1].name, "Debrecen");
  // A blank region is trimmed to an empty string that is still present, while a missing country
  // code stays without a value. The subtitle treats both as nothing to show.
  EXPECT_EQ(hits[1].admin1, std::optional<std::string>(""));
  EXPECT_EQ(hits[1].countryCode, std::nullopt);
  // An answer of the wrong shape, at the top or under "results", gives an empty list and doesn't
  // throw.
  for (const json& none : {json(), json::object(), json{{"results", nullptr}}, json{{"results", "x"}}, json::array()})
    EXPECT_TRUE(weatherCityHitsOf(none).empty()) << none.dump();
}

class WeatherLocationPrefsTest : public ::testing::Test {
 protected:
  platform::prefs::Preferences& prefs() { return prefs_.prefs(); }
  WeatherLocationNotifier& notifier() { return platform::state::notifierOf(container_, weatherLocationProvider); }
  // The order matters: prefs_ needs the path of dir_, and members are destroyed in reverse, so the
  // container goes first while the preferences still exist.
  testsupport::TempDir dir_;
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
  platform::state::ProviderContainer container_;
};

TEST_F(WeatherLocationPrefsTest, TheStoredKeysReadBackAndOnlyTheExactManualTextIsManual) {
  auto none = loadSavedWeatherLocation();
  EXPECT_EQ(none.mode, WeatherLocationMode::device);
  // With nothing stored the four optional values stay empty, so a missing coordinate can be told
  // from a real 0.
  EXPECT_FALSE(none.lat || none.lon || none.city || none.country);
  for (const auto& [stored, mode] : std::vector<std::pair<std::string, WeatherLocationMode>>{
           {"manual", WeatherLocationMode::manual}, {"Manual", WeatherLocationMode::device},
           {" manual", WeatherLocationMode::device}, {"device", WeatherLocationMode::device}, {"", WeatherLocationMode::device}}) {
    // The keys are spelled out here, so renaming one, which would lose the places users have
    // already stored, fails this case.
    prefs().setString("weather_location_mode", stored);
    EXPECT_EQ(loadSavedWeatherLocation().mode, mode) << "'" << stored << "'";
  }
  prefs().setString("weather_location_mode", "manual");
  prefs().setDouble("weather_location_lat", 47.5);
  prefs().setString("weather_location_city", "Budapest");
  const auto half = loadSavedWeatherLocation();
  EXPECT_EQ(half.lat, std::optional<double>(47.5));
  EXPECT_EQ(half.city, std::optional<std::string>("Budapest"));
  EXPECT_FALSE(half.usesManualPlace()) << "a manual place needs both coordinates";
  prefs().setDouble("weather_location_lon", 19.0);
  EXPECT_TRUE(loadSavedWeatherLocation().usesManualPlace());
}

TEST_F(WeatherLocationPrefsTest, PickingAPlaceStoresItAndTheModeSwitchKeepsIt) {
  int published = 0;
  auto sub = container_.listen(weatherLocationProvider, [&](const auto*, const auto&) { ++published; });
  // The country code is trimmed and upper-cased before it is stored: " hu " becomes "HU" both in
  // the key and in the published value.
  platform::blockOn(notifier().setManualPlace({"Budapest", "Budapest", std::string(" hu "), 47.498, 19.04}));
  EXPECT_EQ(prefs().getString("weather_location_mode"), std::optional<std::string>("manual"));
  EXPECT_EQ(prefs().getDouble("weather_location_lat"), std::optional<double>(47.498));
  EXPECT_EQ(prefs().getDouble("weather_location_lon"), std::optional<double>(19.04));
  EXPECT_EQ(prefs().getString("weather_location_city"), std::optional<std::string>("Budapest"));
  EXPECT_EQ(prefs().getString("weather_location_country"), std::optional<std::string>("HU"));
  EXPECT_EQ(container_.read(weatherLocationProvider).country, std::optional<std::string>("HU"));

  // Were the key left alone, the "HU" of the previous place would be attached to this one.
  platform::blockOn(notifier().setManualPlace({"Nowhere", std::nullopt, std::nullopt, 1.5, 2.5}));
  EXPECT_FALSE(prefs().getString("weather_location_country")) << "a place without a code removes the key";
  EXPECT_FALSE(container_.read(weatherLocationProvider).country);

  platform::blockOn(notifier().setMode(WeatherLocationMode::device));
  EXPECT_EQ(prefs().getString("weather_location_mode"), std::optional<std::string>("device"));
  // Switching to the device position changes the mode alone; the picked place stays stored for the
  // way back.
  EXPECT_EQ(prefs().getString("weather_location_city"), std::optional<std::string>("Nowhere"));
  EXPECT_EQ(container_.read(weatherLocationProvider).city, std::optional<std::string>("Nowhere"));
  platform::blockOn(notifier().setMode(WeatherLocationMode::manual));
  EXPECT_TRUE(container_.read(weatherLocationProvider).usesManualPlace()) << "switching back uses the stored place again";
  EXPECT_EQ(loadSavedWeatherLocation().lat, std::optional<double>(1.5));
  // Every change publishes, also the same mode again (the home weather refreshes on each).
  platform::blockOn(notifier().setMode(WeatherLocationMode::manual));
  // Two picked places and three mode switches make five. A pick writes several keys but publishes
  // once, and subscribing by itself doesn't count.
  EXPECT_EQ(published, 5);
}

}  // namespace
