#pragma once
// The keyboard settings page's registration.
namespace vantrel {

class FeatureRegistry;

void registerKeyboardSettingsFeature(FeatureRegistry& registry);

}  // namespace vantrel
