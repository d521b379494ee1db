// The city search against the devserver's geocoding stand-in: the request it sends, the hits it
// keeps, and every failure giving an empty list.
#include "application/core/weather/weather_location_prefs.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "application/core/weather/home_weather_notifier.h"
#include "platform/async/async.h"
#include "support/devserver_fixture.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"

using namespace vantrel;
using nlohmann::json;

namespace {

// Runs the city search over HTTP against a development server whose answers follow a chosen mode
// and whose received requests can be read back. The search takes its base URL from the
// preferences, so the fixture stores the server's address there before each case. search() blocks
// until the answer is in, so calls() afterwards already includes that request.
class WeatherCitySearchTest : public testsupport::WithDevServer<::testing::Test> {
 protected:
  void SetUp() override {
    prefs_.prefs().setString(kWeatherGeocodingUrlKey, server_->url() + "/api/dev/geo");
    mode("normal");
  }
  // Setting a mode also empties the recorded requests, so the counts below start again from zero
  // after each change.
  void mode(const char* m) { server_->call("POST", "/api/dev/geo/search-mode", {{"mode", m}}); }
  json calls() { return server_->call("GET", "/api/dev/geo/searches")["calls"]; }
  std::vector<WeatherCityHit> search(const std::string& q, const std::string& lang = "en") {
    return platform::blockOn(searchWeatherCities(q, lang));
  }
  testsupport::TempDir dir_;
  // Declared after dir_ because its initialiser uses that path.
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
};

TEST_F(WeatherCitySearchTest, TheRequestCarriesTheTrimmedNameEightHitsTheLanguageAndItsOwnAgent) {
  const auto hits = search("  Bud ", "hu");
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].name, "Budapest");
  EXPECT_EQ(hits[1].subtitle(), "Pest, HU");
  EXPECT_EQ(hits[2].subtitle(), "Pest, HU") << "a lower-case code reads upper case";
  ASSERT_EQ(calls().size(), 1u);
  const auto call = calls()[0];
  // The numbers are text here, as they arrive in a query string, and the spaces around "Bud" are
  // gone.
  EXPECT_EQ(call["query"], json({{"name", "Bud"}, {"count", "8"}, {"language", "hu"}, {"format", "json"}}));
  EXPECT_EQ(call["userAgent"], "Vantrel/1.0 (weather city search)");

  // One character (also with spaces, also one wide letter) sends nothing; two do.
  for (const char* shortQuery : {"B", "  B  ", "Ő", ""}) EXPECT_TRUE(search(shortQuery).empty()) << shortQuery;
  // Still the one request from the start. "Ő" takes two bytes in UTF-8 but is refused as well, so
  // the minimum of two counts characters, not bytes.
  EXPECT_EQ(calls().size(), 1u);
  EXPECT_TRUE(search("Bu").size() > 0);
  EXPECT_EQ(calls().size(), 2u);
  EXPECT_TRUE(search("Zzz").empty()) << "no match: the answer has no results";
}

TEST_F(WeatherCitySearchTest, FailuresAndUnusableAnswersGiveAnEmptyList) {
  for (const char* m : {"error", "no-results"}) {
    mode(m);
    EXPECT_TRUE(search("Budapest").empty()) << m;
    EXPECT_EQ(calls().size(), 1u) << m;
  }
  mode("broken");
  const auto hits = search("Budapest");
  ASSERT_EQ(hits.size(), 1u) << "the blank name, the missing latitude and the text entry are skipped";
  EXPECT_EQ(hits[0].name, "Szeged");
  EXPECT_EQ(hits[0].subtitle(), "HU");
  // Without a base URL nothing is asked.
  prefs_.prefs().remove(kWeatherGeocodingUrlKey);
  // Clears the request made in the broken mode, so the empty list below proves that this search
  // sent nothing.
  mode("normal");
  EXPECT_TRUE(search("Budapest").empty());
  EXPECT_TRUE(calls().empty());
  // A service that does not answer at all.
  prefs_.prefs().setString(kWeatherGeocodingUrlKey, "http://127.0.0.1:9");
  EXPECT_TRUE(search("Budapest").empty());
}

}  // namespace
