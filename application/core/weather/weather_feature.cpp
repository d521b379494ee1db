/*
 * Loads the saved weather place into one process-wide value during preload, and registers a
 * signed-in watch that listens to the home weather.
 */
#include "application/core/weather/weather_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/core/shell/preloaded_value.h"
#include "application/core/weather/home_weather_notifier.h"
#include "application/core/weather/weather_location_prefs.h"

namespace vantrel {

namespace {

PreloadedValue<WeatherLocationSelection>& location() {
  static PreloadedValue<WeatherLocationSelection> v;
  return v;
}

platform::Task<void> weatherStep(platform::state::ProviderContainer&) {
  location().set(loadSavedWeatherLocation());
  co_return;
}

}  // namespace

const WeatherLocationSelection& preloadedWeatherLocation() { return location().get(); }

void registerWeatherFeature(FeatureRegistry& r) {
  // WeatherLocationNotifier::build() starts from the preloaded value, so this step must run before
  // that provider is first built; otherwise the notifier would start without the saved place.
  r.addPreloadStep(15, "weather", weatherStep);
  // Signed in: the home weather loads and keeps polling.
  r.addServiceWatch("homeWeatherBootstrapProvider", ServiceWatchScope::signedIn,
                    [](platform::state::ProviderContainer& c) { return c.listen(homeWeatherProvider, [](const auto*, const auto&) {}); });
}

}  // namespace vantrel
