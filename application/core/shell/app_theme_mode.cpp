/*
 * Carries the theme choice from the store to the interface: the saved name is parsed, handed to
 * preloadAppThemeMode, and becomes the notifier's state when it is built. The preload must
 * therefore come before the first read of the provider; a later one does not alter a state already
 * built.
 */
#include "application/core/shell/app_theme_mode.h"

#include <algorithm>
#include <cctype>

#include "application/core/common/text_trim.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

AppThemeMode parseAppThemeMode(const std::string& stored) {
  if (stored == "system") return AppThemeMode::system;
  if (stored == "dark") return AppThemeMode::dark;
  return AppThemeMode::light;
}

// These names must stay the ones parseAppThemeMode accepts, or a saved choice would come back as
// light.
const char* appThemeModeName(AppThemeMode mode) {
  switch (mode) {
    case AppThemeMode::system: return "system";
    case AppThemeMode::dark: return "dark";
    case AppThemeMode::light: break;
  }
  return "light";
}

namespace {
AppThemeMode gPreloaded = AppThemeMode::light;
}  // namespace

AppThemeMode loadSavedAppThemeMode() {
  return parseAppThemeMode(platform::prefs::Preferences::instance().getString(kAppThemeModeKey).value_or(""));
}
void preloadAppThemeMode(AppThemeMode mode) { gPreloaded = mode; }

AppThemeMode AppThemeModeNotifier::build() { return gPreloaded; }

void AppThemeModeNotifier::setMode(AppThemeMode mode) {
  setState(mode);
  platform::prefs::Preferences::instance().setString(kAppThemeModeKey, appThemeModeName(mode));
}

// The desktop's preference counts in system mode alone.
bool useDarkTheme(AppThemeMode mode, bool systemPrefersDark) {
  switch (mode) {
    case AppThemeMode::dark: return true;
    case AppThemeMode::system: return systemPrefersDark;
    case AppThemeMode::light: break;
  }
  return false;
}

bool systemPrefersDarkTheme(bool preferDarkSetting, const std::string& gtkThemeName) {
  if (preferDarkSetting) return true;
  std::string name = asciiLowered(gtkThemeName);
  // The size check comes first because the subtraction would wrap for a name shorter than the
  // suffix. For "Adwaita-dark" the comparison starts at 12 - 5 = 7 and matches.
  auto endsWith = [&name](const std::string& s) {
    return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
  };
  return endsWith("-dark") || endsWith(":dark");
}

const platform::state::NotifierProvider<AppThemeModeNotifier> appThemeModeProvider({.name = "appThemeMode"});

}  // namespace vantrel
