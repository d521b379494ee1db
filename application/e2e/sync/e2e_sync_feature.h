#pragma once
// End-to-end conversation sync while signed in.
namespace vantrel {

class FeatureRegistry;

void registerE2eSyncFeature(FeatureRegistry& registry);

}  // namespace vantrel
