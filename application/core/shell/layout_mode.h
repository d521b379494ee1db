#pragma once
// Which layout is in force (compact for phones and narrow windows, expanded for desktops), and
// the Lomiri session tests that phone-specific behaviour keys on.
#include <map>
#include <string>

#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

enum class AppLayoutPreference { auto_, mobile, desktop };
enum class AppLayoutMode { compact, expanded };

// Environment variables by name; a missing one reads as empty.
using Environment = std::map<std::string, std::string>;
Environment processEnvironment();

const char* appLayoutPreferenceName(AppLayoutPreference p);
AppLayoutPreference parseAppLayoutPreference(const std::string& stored);

// width: the view's logical width (NaN counts as narrow).
AppLayoutMode resolveAppLayoutMode(double width, AppLayoutPreference pref, const Environment& env);
AppLayoutMode resolveAppLayoutMode(double width, AppLayoutPreference pref);
bool isCompactLayout(double width, AppLayoutPreference pref);
bool isExpandedLayout(double width, AppLayoutPreference pref);

bool isUbuntuTouchMobileEnvironment(const Environment& env);
bool isUbuntuTouchConvergenceEnvironment(const Environment& env);
bool hasLomiriShell(const Environment& env);
bool isUbuntuTouchMobileSession();
bool isUbuntuTouchSession();
bool layoutPreferenceSettingVisible();

// Stored under "app_layout_preference_v1".
inline constexpr const char* kAppLayoutPreferenceKey = "app_layout_preference_v1";
platform::Task<AppLayoutPreference> loadSavedAppLayoutPreference();
// The value the notifier starts from (set by the start-up bootstrap).
AppLayoutPreference preloadedAppLayoutPreference();
void preloadAppLayoutPreference(AppLayoutPreference p);

class AppLayoutPreferenceNotifier : public platform::state::Notifier<AppLayoutPreference> {
 public:
  AppLayoutPreference build() override { return preloadedAppLayoutPreference(); }
  platform::Task<void> setPreference(AppLayoutPreference p);
};
extern const platform::state::NotifierProvider<AppLayoutPreferenceNotifier> appLayoutPreferenceProvider;

}  // namespace vantrel
