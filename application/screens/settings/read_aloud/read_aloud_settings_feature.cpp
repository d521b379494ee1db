/*
 * Registers the read-aloud and car settings pages with the feature registry passed in, so that the
 * registry knows both page types.
 */
#include "application/screens/settings/read_aloud/read_aloud_settings_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/screens/settings/read_aloud/settings_car_screen.h"
#include "application/screens/settings/read_aloud/settings_read_aloud_screen.h"

namespace vantrel {

void registerReadAloudSettingsFeature(FeatureRegistry& r) {
  r.registerPage<SettingsReadAloudScreen>();
  r.registerPage<SettingsCarScreen>();
}

}  // namespace vantrel
