#pragma once
// Screen capture protection. On this platform nothing can block screen capture; the value is
// kept for the settings.
namespace vantrel {

class FeatureRegistry;

bool loadSavedScreenSecurityEnabled();
bool preloadedScreenSecurityEnabled();  // true until step 12 ran

void registerPrivacyFeature(FeatureRegistry& registry);

}  // namespace vantrel
