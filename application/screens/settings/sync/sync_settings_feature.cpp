/*
 * Registers the sync settings screen with the feature registry, with no factory of its own.
 */
#include "application/screens/settings/sync/sync_settings_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/screens/settings/sync/settings_sync_screen.h"

namespace vantrel {

void registerSyncSettingsFeature(FeatureRegistry& r) { r.registerPage<SettingsSyncScreen>(); }

}  // namespace vantrel
