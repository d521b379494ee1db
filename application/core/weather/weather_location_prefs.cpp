#include "application/core/weather/weather_location_prefs.h"

#include <algorithm>
#include <cctype>

#include "application/core/common/text_trim.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

platform::Task<void> WeatherLocationNotifier::setMode(WeatherLocationMode mode) {
  auto next = state();
  next.mode = mode;
  setState(next);
  auto& prefs = platform::prefs::Preferences::instance();
  prefs.setString("weather_location_mode", mode == WeatherLocationMode::manual ? "manual" : "device");
  auto flushed = prefs.flush();
  co_await std::move(flushed);
}

platform::Task<void> WeatherLocationNotifier::setManualPlace(WeatherCityHit hit) {
  std::string code = trimmedText(hit.countryCode.value_or(""));
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  WeatherLocationChoice next{WeatherLocationMode::manual, hit.latitude, hit.longitude, hit.name,
                             code.empty() ? std::nullopt : std::optional<std::string>(code)};
  setState(next);
  auto& prefs = platform::prefs::Preferences::instance();
  prefs.setString("weather_location_mode", "manual");
  prefs.setDouble("weather_location_lat", hit.latitude);
  prefs.setDouble("weather_location_lon", hit.longitude);
  prefs.setString("weather_location_city", hit.name);
  if (code.empty()) prefs.remove("weather_location_country");
  else prefs.setString("weather_location_country", code);
  auto flushed = prefs.flush();
  co_await std::move(flushed);
}

const platform::state::NotifierProvider<WeatherLocationNotifier> weatherLocationProvider({.name = "weatherLocationProvider"});

}  // namespace vantrel
