#pragma once
// Weather at start-up: the device's location, or a place the user picked.
#include <optional>
#include <string>

namespace vantrel {

class FeatureRegistry;

enum class WeatherLocationMode { device, manual };
struct WeatherLocationChoice {
  WeatherLocationMode mode = WeatherLocationMode::device;
  std::optional<double> lat;
  std::optional<double> lon;
  std::optional<std::string> city;
  std::optional<std::string> country;
};
WeatherLocationChoice loadSavedWeatherLocation();
const WeatherLocationChoice& preloadedWeatherLocation();

void registerWeatherFeature(FeatureRegistry& registry);  // step 15

}  // namespace vantrel
