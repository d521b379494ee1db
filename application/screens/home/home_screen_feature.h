#pragma once
// The signed-in home page.
namespace vantrel {

class FeatureRegistry;

void registerHomeScreenFeature(FeatureRegistry& registry);

}  // namespace vantrel
