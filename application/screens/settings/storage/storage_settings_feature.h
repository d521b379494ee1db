#pragma once
namespace vantrel {
class FeatureRegistry;
// The "Storage" settings page.
void registerStorageSettingsFeature(FeatureRegistry& registry);
}  // namespace vantrel
