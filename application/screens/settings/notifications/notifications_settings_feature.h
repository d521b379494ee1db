#pragma once
namespace vantrel {
class FeatureRegistry;
// The "Notifications" settings page.
void registerNotificationsSettingsFeature(FeatureRegistry& registry);
}  // namespace vantrel
