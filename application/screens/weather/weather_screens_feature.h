#pragma once

namespace vantrel {

class FeatureRegistry;
// The weather screen the home chip opens.
void registerWeatherScreensFeature(FeatureRegistry& r);

}  // namespace vantrel
