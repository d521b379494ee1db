#include "application/screens/e2e/e2e_screens_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/screens/e2e/settings_e2e_key_screen.h"

namespace vantrel {

void registerE2eScreensFeature(FeatureRegistry& r) { r.registerPage<SettingsE2eKeyScreen>(); }

}  // namespace vantrel
