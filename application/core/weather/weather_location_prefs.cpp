/*
 * Keeps the chosen weather place in the preferences and turns a typed city name into places to
 * choose from. A search answer passes through weatherCityHitsOf, and a hit taken from it goes to
 * setManualPlace, which publishes it and then stores it. loadSavedWeatherLocation reads the same
 * keys back, so the key names and the mode texts must match on both sides. Both setters finish
 * only after the preferences have been flushed.
 */
#include "application/core/weather/weather_location_prefs.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>

#include <nlohmann/json.hpp>

#include "application/core/common/pref_reads.h"
#include "application/core/common/text_trim.h"
#include "application/core/weather/home_weather_notifier.h"
#include "platform/http/client.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

using namespace std::chrono_literals;

std::string upperAscii(std::string s) {
  // The unsigned char parameter matters: std::toupper is undefined for negative values, which the
  // bytes of non-ASCII text can be where char is signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// None means the key is absent or not a string. A blank string gives an empty text instead, so
// callers that need content must test for that as well.
std::optional<std::string> trimmedTextAt(const nlohmann::json& o, const char* key) {
  const auto it = o.find(key);
  if (it == o.end() || !it->is_string()) return std::nullopt;
  return trimmedText(it->get<std::string>());
}

// Its own client, made on first use and kept for the process.
platform::http::Client& citySearchClient() {
  // Never deleted, so its destructor does not run at process exit.
  static auto* client = new platform::http::Client(platform::http::ClientOptions{
      .connectTimeout = 8s, .receiveTimeout = 10s, .headers = {{"User-Agent", "Vantrel/1.0 (weather city search)"}}});
  return *client;
}

}  // namespace

WeatherLocationMode weatherLocationModeFromStorage(const std::optional<std::string>& stored) {
  return stored && *stored == "manual" ? WeatherLocationMode::manual : WeatherLocationMode::device;
}

WeatherLocationSelection loadSavedWeatherLocation() {
  auto& prefs = platform::prefs::Preferences::instance();
  WeatherLocationSelection s;
  s.mode = weatherLocationModeFromStorage(storedOptionalText("weather_location_mode"));
  s.lat = prefs.getDouble("weather_location_lat");
  s.lon = prefs.getDouble("weather_location_lon");
  s.city = storedOptionalText("weather_location_city");
  s.country = storedOptionalText("weather_location_country");
  return s;
}

// Region "Bavaria" with code "de" gives "Bavaria, DE"; with both blank the result is empty.
std::string WeatherCityHit::subtitle() const {
  const std::string region = trimmedText(admin1.value_or(""));
  const std::string code = upperAscii(trimmedText(countryCode.value_or("")));
  if (region.empty()) return code;
  if (code.empty()) return region;
  return region + ", " + code;
}

platform::Task<void> WeatherLocationNotifier::setMode(WeatherLocationMode mode) {
  // Starting from a copy of the current selection carries the coordinates and names over, so
  // switching to device and back to manual finds the last place again.
  auto next = state();
  next.mode = mode;
  setState(next);
  auto& prefs = platform::prefs::Preferences::instance();
  prefs.setString("weather_location_mode", mode == WeatherLocationMode::manual ? "manual" : "device");
  auto flushed = prefs.flush();
  co_await std::move(flushed);
}

platform::Task<void> WeatherLocationNotifier::setManualPlace(WeatherCityHit hit) {
  const std::string code = upperAscii(trimmedText(hit.countryCode.value_or("")));
  // Filled by position, so the values must follow the field order of WeatherLocationSelection;
  // swapping latitude and longitude would still compile.
  WeatherLocationSelection next{WeatherLocationMode::manual, hit.latitude, hit.longitude, hit.name,
                                code.empty() ? std::nullopt : std::optional<std::string>(code)};
  setState(next);
  auto& prefs = platform::prefs::Preferences::instance();
  prefs.setString("weather_location_mode", "manual");
  prefs.setDouble("weather_location_lat", hit.latitude);
  prefs.setDouble("weather_location_lon", hit.longitude);
  prefs.setString("weather_location_city", hit.name);
  // Without the removal, the country of the previously picked place would stay stored and be
  // loaded beside the new city.
  if (code.empty()) prefs.remove("weather_location_country");
  else prefs.setString("weather_location_country", code);
  auto flushed = prefs.flush();
  co_await std::move(flushed);
}

const platform::state::NotifierProvider<WeatherLocationNotifier> weatherLocationProvider({.name = "weatherLocationProvider"});

std::vector<WeatherCityHit> weatherCityHitsOf(const nlohmann::json& body) {
  std::vector<WeatherCityHit> hits;
  if (!body.is_object()) return hits;
  const auto results = body.find("results");
  if (results == body.end() || !results->is_array()) return hits;
  for (const auto& r : *results) {
    if (!r.is_object()) continue;
    const auto name = trimmedTextAt(r, "name");
    const auto lat = r.find("latitude"), lon = r.find("longitude");
    // A record lacking any required part is skipped on its own and the rest of the list is still
    // used. The empty test is needed because trimmedTextAt returns an empty text for a blank name.
    if (!name || name->empty() || lat == r.end() || !lat->is_number() || lon == r.end() || !lon->is_number()) continue;
    hits.push_back({*name, trimmedTextAt(r, "admin1"), trimmedTextAt(r, "country_code"), lat->get<double>(),
                    lon->get<double>()});
  }
  return hits;
}

platform::Task<std::vector<WeatherCityHit>> searchWeatherCities(std::string query, std::string languageCode) {
  const std::string q = trimmedText(query);
  // Counts characters, not bytes: a single "é" takes two bytes in UTF-8 but is still too short to
  // search for.
  if (g_utf8_strlen(q.c_str(), static_cast<gssize>(q.size())) < 2) co_return std::vector<WeatherCityHit>{};
  const auto base = platform::prefs::Preferences::instance().getString(kWeatherGeocodingUrlKey);
  if (!base || base->empty()) co_return std::vector<WeatherCityHit>{};
  // The await is inside the try block, so an exception from the running request is caught here as
  // well as one from starting it; both end in the empty list below.
  try {
    platform::http::RequestOptions o;
    o.query = {{"name", q}, {"count", "8"}, {"language", languageCode}, {"format", "json"}};
    auto call = citySearchClient().get(*base + kWeatherCitySearchPath, std::move(o));
    const auto res = co_await std::move(call);
    co_return weatherCityHitsOf(res.data);
  } catch (const std::exception& e) {
    g_debug("weather city search failed: %s", e.what());
  }
  co_return std::vector<WeatherCityHit>{};
}

}  // namespace vantrel
