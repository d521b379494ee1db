#include "application/screens/admin/admin_screens_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/screens/admin/settings_admin_screen.h"

namespace vantrel {

void registerAdminScreensFeature(FeatureRegistry& r) { r.registerPage<SettingsAdminScreen>(); }

}  // namespace vantrel
