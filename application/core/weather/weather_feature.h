#pragma once
// Weather at start-up: the saved place, read into `preloadedWeatherLocation()`.
namespace vantrel {

class FeatureRegistry;

void registerWeatherFeature(FeatureRegistry& registry);  // step 15

}  // namespace vantrel
