/*
 * Registers the weather page's type with the registry; no screen is built here.
 */
#include "application/screens/weather/weather_screens_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/screens/weather/weather_screen.h"

namespace vantrel {

void registerWeatherScreensFeature(FeatureRegistry& r) { r.registerPage<WeatherScreen>(); }

}  // namespace vantrel
