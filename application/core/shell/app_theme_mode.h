#pragma once
// Which of the two colour tables the interface wears. The application is light by default; the
// dark table is there for a choice that asks for it, or for following the desktop's preference.
#include <string>

#include "platform/state/providers.h"

namespace vantrel {

enum class AppThemeMode { light, system, dark };

// "light", "system", "dark"; anything else is light.
AppThemeMode parseAppThemeMode(const std::string& stored);
const char* appThemeModeName(AppThemeMode mode);
bool useDarkTheme(AppThemeMode mode, bool systemPrefersDark);
// The desktop's preference as GTK reports it: the prefer-dark setting or a "-dark"/":dark" theme.
bool systemPrefersDarkTheme(bool preferDarkSetting, const std::string& gtkThemeName);

// Stored under "app_theme_mode" by name; the start-up load makes it the notifier's first state.
inline constexpr const char* kAppThemeModeKey = "app_theme_mode";
AppThemeMode loadSavedAppThemeMode();
void preloadAppThemeMode(AppThemeMode mode);

class AppThemeModeNotifier : public platform::state::Notifier<AppThemeMode> {
 public:
  AppThemeMode build() override;
  // For this run only (tests, and the start-up load).
  void set(AppThemeMode mode) { setState(mode); }
  // The user's choice: every view follows at once, then the store.
  void setMode(AppThemeMode mode);
};
extern const platform::state::NotifierProvider<AppThemeModeNotifier> appThemeModeProvider;

}  // namespace vantrel
