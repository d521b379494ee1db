/*
 * Makes the in-app keyboard settings page and the shortcut cheat sheet known to the registry
 * passed in, naming each page by its class.
 */
#include "application/screens/settings/keyboard/keyboard_settings_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/screens/settings/keyboard/keyboard_shortcuts_screen.h"
#include "application/screens/settings/keyboard/settings_in_app_keyboard_screen.h"

namespace vantrel {

void registerKeyboardSettingsFeature(FeatureRegistry& r) {
  r.registerPage<SettingsInAppKeyboardScreen>();
  r.registerPage<KeyboardShortcutsScreen>();
}

}  // namespace vantrel
