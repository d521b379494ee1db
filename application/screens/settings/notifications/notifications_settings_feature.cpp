#include "application/screens/settings/notifications/notifications_settings_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/screens/settings/notifications/settings_notifications_screen.h"

namespace vantrel {

void registerNotificationsSettingsFeature(FeatureRegistry& r) { r.registerPage<SettingsNotificationsScreen>(); }

}  // namespace vantrel
