#pragma once
namespace vantrel {
class FeatureRegistry;
// The "Read aloud" and "Car" settings pages.
void registerReadAloudSettingsFeature(FeatureRegistry& registry);
}  // namespace vantrel
