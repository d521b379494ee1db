/*
 * Registers the settings home and the pages reached from it with the feature registry, one call
 * per screen class.
 */
#include "application/screens/settings/pages/settings_pages_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/screens/settings/pages/settings_camera_screen.h"
#include "application/screens/settings/fun_facts/settings_fun_facts_screen.h"
#include "application/screens/settings/home/settings_screen.h"
#include "application/screens/settings/profile/settings_profile_screen.h"
#include "application/screens/settings/this_device/settings_this_device_screen.h"
#include "application/screens/settings/language/language_settings_screen.h"
#include "application/screens/settings/pages/settings_app_style_screen.h"
#include "application/screens/settings/pages/settings_privacy_screen.h"

namespace vantrel {

void registerSettingsPagesFeature(FeatureRegistry& r) {
  // Screens are passed as template arguments only, so no page is built by name here and each class
  // needs its full header above. A new settings page needs both its include and a line in this
  // list; a navigation row alone only pushes a page type string.
  r.registerPage<SettingsScreen>();
  r.registerPage<SettingsAppStyleScreen>();
  r.registerPage<LanguageSettingsScreen>();
  r.registerPage<SettingsFunFactsScreen>();
  r.registerPage<SettingsProfileScreen>();
  r.registerPage<SettingsThisDeviceScreen>();
  r.registerPage<SettingsPrivacyScreen>();
  r.registerPage<SettingsCameraScreen>();
}

}  // namespace vantrel
