#pragma once
// Which of the two colour tables the interface wears. The application is light by default; the
// dark table is there for a choice that asks for it, or for following the desktop's preference.
#include <string>

#include "platform/state/providers.h"

namespace vantrel {

enum class AppThemeMode { light, system, dark };

// "light", "system", "dark"; anything else is light.
AppThemeMode parseAppThemeMode(const std::string& stored);
bool useDarkTheme(AppThemeMode mode, bool systemPrefersDark);
// The desktop's preference as GTK reports it: the prefer-dark setting or a "-dark"/":dark" theme.
bool systemPrefersDarkTheme(bool preferDarkSetting, const std::string& gtkThemeName);

class AppThemeModeNotifier : public platform::state::Notifier<AppThemeMode> {
 public:
  AppThemeMode build() override { return AppThemeMode::light; }
  void set(AppThemeMode mode) { setState(mode); }
};
extern const platform::state::NotifierProvider<AppThemeModeNotifier> appThemeModeProvider;

}  // namespace vantrel
