#pragma once
namespace vantrel {
class FeatureRegistry;
// The "Sync settings" page.
void registerSyncSettingsFeature(FeatureRegistry& registry);
}  // namespace vantrel
