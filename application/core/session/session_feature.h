#pragma once
// The session's part of the start: the stored app configuration (step 27) and the connectivity,
// presence and feature-flag services the root view keeps alive.
namespace vantrel {

class FeatureRegistry;

void registerSessionFeature(FeatureRegistry& registry);

}  // namespace vantrel
