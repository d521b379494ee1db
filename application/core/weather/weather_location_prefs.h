#pragma once
// Where the home weather is for: the device's position (the default) or a place the user
// picked. Each change is published before it is stored, as a new value, so the home weather
// refreshes with a fresh position even when the same place is picked again.
#include <optional>
#include <string>

#include "application/core/weather/weather_feature.h"
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

struct WeatherCityHit {
  std::string name;
  std::optional<std::string> admin1;
  std::optional<std::string> countryCode;
  double latitude = 0;
  double longitude = 0;
};

class WeatherLocationNotifier : public platform::state::Notifier<WeatherLocationChoice> {
 public:
  WeatherLocationChoice build() override { return preloadedWeatherLocation(); }
  // Only the mode is written; the last picked place stays stored and in the selection.
  platform::Task<void> setMode(WeatherLocationMode mode);
  platform::Task<void> setManualPlace(WeatherCityHit hit);
};

extern const platform::state::NotifierProvider<WeatherLocationNotifier> weatherLocationProvider;

}  // namespace vantrel
