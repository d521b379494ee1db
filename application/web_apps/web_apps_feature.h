#pragma once
// The web-apps feature: the cached catalog at start-up, its realtime event and its pages.
namespace vantrel {

class FeatureRegistry;

void registerWebAppsFeature(FeatureRegistry& registry);  // preload step 21

}  // namespace vantrel
