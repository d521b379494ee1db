#pragma once
// The last good home weather, kept in the preference "home_weather_cache_v1" with the position
// and place names it was fetched for: shown at once on the next start while its poll slot lasts,
// otherwise only the position and names are reused.
#include <optional>
#include <string>

#include "application/core/weather/home_weather_state.h"
#include "platform/async/task.h"

namespace vantrel {

inline constexpr const char* kWeatherCachePrefKey = "home_weather_cache_v1";

struct WeatherCacheEntry {
  Timestamp fetchedAt{};
  double lat = 0;
  double lon = 0;
  double accuracyM = 0;
  std::optional<std::string> city;
  std::optional<std::string> countryCode;
  HomeWeatherState state;
};

// The record's JSON text; none when the state has no snapshot.
std::optional<std::string> encodeWeatherCache(const std::optional<std::string>& city,
                                              const std::optional<std::string>& countryCode,
                                              const HomeWeatherState& state, double accuracyM, double lat, double lon);
// None for anything damaged or incomplete: the whole record is then ignored.
std::optional<WeatherCacheEntry> decodeWeatherCache(const std::string& text);

// Writes the record (nothing without a snapshot); a failed write reaches the caller.
platform::Task<void> saveWeatherCache(std::optional<std::string> city, std::optional<std::string> countryCode,
                                      HomeWeatherState state, double accuracyM, double lat, double lon);
std::optional<WeatherCacheEntry> loadWeatherCache();

}  // namespace vantrel
