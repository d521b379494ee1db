#pragma once
// Where the home weather is for: the device's position (the default) or a place the user
// picked. Each change is published before it is stored, as a new value, so the home weather
// refreshes with a fresh position even when the same place is picked again. Also the city search
// of the settings card.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

enum class WeatherLocationMode { device, manual };
// Only the exact text "manual" is the manual mode.
WeatherLocationMode weatherLocationModeFromStorage(const std::optional<std::string>& stored);

struct WeatherLocationSelection {
  WeatherLocationMode mode = WeatherLocationMode::device;
  std::optional<double> lat;
  std::optional<double> lon;
  std::optional<std::string> city;
  std::optional<std::string> country;
  // A manual place is used only with both coordinates.
  bool usesManualPlace() const { return mode == WeatherLocationMode::manual && lat && lon; }
};
// The five `weather_location_*` keys; absent keys give absent fields.
WeatherLocationSelection loadSavedWeatherLocation();
// The selection read at start-up (device mode without a place until then).
const WeatherLocationSelection& preloadedWeatherLocation();

struct WeatherCityHit {
  std::string name;  // trimmed, never empty
  std::optional<std::string> admin1;
  std::optional<std::string> countryCode;
  double latitude = 0;
  double longitude = 0;
  // The region and the upper-case country code, each only when not blank, joined with ", ".
  std::string subtitle() const;
};

class WeatherLocationNotifier : public platform::state::Notifier<WeatherLocationSelection> {
 public:
  WeatherLocationSelection build() override { return preloadedWeatherLocation(); }
  // Only the mode is written; the last picked place stays stored and in the selection.
  platform::Task<void> setMode(WeatherLocationMode mode);
  platform::Task<void> setManualPlace(WeatherCityHit hit);
};

extern const platform::state::NotifierProvider<WeatherLocationNotifier> weatherLocationProvider;

// The Open-Meteo geocoding search, under the base URL of `weather_geocoding_base_url`.
inline constexpr const char* kWeatherCitySearchPath = "/v1/search";
// The hits of a search answer in the service's order: objects with a non-blank `name` and numeric
// `latitude` and `longitude`; anything else gives none.
std::vector<WeatherCityHit> weatherCityHitsOf(const nlohmann::json& body);
// Up to 8 places named like the trimmed `query` (fewer than 2 characters: none, nothing sent), in
// `languageCode`. Every failure, and a missing base URL, gives an empty list.
platform::Task<std::vector<WeatherCityHit>> searchWeatherCities(std::string query, std::string languageCode);

}  // namespace vantrel
