/*
 * Registers the storage settings page's widget type with the feature registry that the caller
 * passes in.
 */
#include "application/screens/settings/storage/storage_settings_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/screens/settings/storage/settings_storage_screen.h"

namespace vantrel {

void registerStorageSettingsFeature(FeatureRegistry& r) { r.registerPage<SettingsStorageScreen>(); }

}  // namespace vantrel
