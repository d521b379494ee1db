#include "application/core/weather/weather_feature.h"

#include "application/core/common/pref_reads.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/shell/preloaded_value.h"
#include "application/core/weather/home_weather_notifier.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

PreloadedValue<WeatherLocationChoice>& location() {
  static PreloadedValue<WeatherLocationChoice> v;
  return v;
}

platform::Task<void> weatherStep(platform::state::ProviderContainer&) {
  location().set(loadSavedWeatherLocation());
  co_return;
}

}  // namespace

WeatherLocationChoice loadSavedWeatherLocation() {
  auto& prefs = platform::prefs::Preferences::instance();
  WeatherLocationChoice c;
  c.mode = storedText("weather_location_mode") == "manual" ? WeatherLocationMode::manual : WeatherLocationMode::device;
  c.lat = prefs.getDouble("weather_location_lat");
  c.lon = prefs.getDouble("weather_location_lon");
  c.city = storedOptionalText("weather_location_city");
  c.country = storedOptionalText("weather_location_country");
  return c;
}

const WeatherLocationChoice& preloadedWeatherLocation() { return location().get(); }

void registerWeatherFeature(FeatureRegistry& r) {
  r.addPreloadStep(15, "weather", weatherStep);
  // Signed in: the home weather loads and keeps polling.
  r.addServiceWatch("homeWeatherBootstrapProvider", ServiceWatchScope::signedIn,
                    [](platform::state::ProviderContainer& c) { return c.listen(homeWeatherProvider, [](const auto*, const auto&) {}); });
}

}  // namespace vantrel
