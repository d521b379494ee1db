#pragma once
// The end-to-end encryption screens: the key settings page.
namespace vantrel {

class FeatureRegistry;

void registerE2eScreensFeature(FeatureRegistry& registry);

}  // namespace vantrel
