/*
 * Decides between the compact and expanded layout from environment variables, the saved preference
 * and the view's width. The session tests work on an Environment map, so they can run on given
 * values; the overloads without one read the process's variables afresh on each call. The
 * preference is loaded from storage, handed to the preload variable and picked up from there when
 * the notifier builds, so preloading has to come before the notifier's first use.
 */
#include "application/core/shell/layout_mode.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <glib.h>

#include "application/core/common/text_trim.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

// A missing variable gives an empty string, which matches none of the names compared below.
std::string normalised(const Environment& env, const char* name) {
  auto it = env.find(name);
  if (it == env.end()) return {};
  return asciiLowered(trimmedText(it->second));
}

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

bool isLaptopOrDesktop(const std::string& f) { return f == "laptop" || f == "desktop"; }
bool isHandsetOrTablet(const std::string& f) { return f == "handset" || f == "tablet"; }

AppLayoutPreference gPreloaded = AppLayoutPreference::auto_;

}  // namespace

Environment processEnvironment() {
  Environment env;
  // Unset variables are left out of the map instead of being stored empty.
  for (const char* name : {"FORM_FACTOR", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "GRID_UNIT_PX"})
    if (const char* v = g_getenv(name)) env[name] = v;
  return env;
}

const char* appLayoutPreferenceName(AppLayoutPreference p) {
  switch (p) {
    case AppLayoutPreference::mobile: return "mobile";
    case AppLayoutPreference::desktop: return "desktop";
    default: return "auto";
  }
}

AppLayoutPreference parseAppLayoutPreference(const std::string& stored) {
  if (stored == "mobile") return AppLayoutPreference::mobile;
  if (stored == "desktop") return AppLayoutPreference::desktop;
  return AppLayoutPreference::auto_;
}

// Matches substrings because XDG_CURRENT_DESKTOP may be a colon-separated list, such as
// "ubuntu:lomiri".
bool hasLomiriShell(const Environment& env) {
  auto current = normalised(env, "XDG_CURRENT_DESKTOP");
  auto session = normalised(env, "XDG_SESSION_DESKTOP");
  return contains(current, "lomiri") || contains(current, "unity") || contains(session, "lomiri") ||
         contains(session, "ubuntu-touch");
}

// An explicit FORM_FACTOR decides first: "desktop" gives false even under Lomiri, and "tablet"
// gives true without it. Otherwise a Lomiri shell also needs a non-empty GRID_UNIT_PX or an
// "ubuntu-touch" session name.
bool isUbuntuTouchMobileEnvironment(const Environment& env) {
  auto form = normalised(env, "FORM_FACTOR");
  if (isLaptopOrDesktop(form)) return false;
  if (isHandsetOrTablet(form)) return true;
  if (!hasLomiriShell(env)) return false;
  auto grid = env.find("GRID_UNIT_PX");
  if (grid != env.end() && !grid->second.empty()) return true;
  return contains(normalised(env, "XDG_SESSION_DESKTOP"), "ubuntu-touch");
}

bool isUbuntuTouchConvergenceEnvironment(const Environment& env) {
  return isLaptopOrDesktop(normalised(env, "FORM_FACTOR"));
}

bool isUbuntuTouchMobileSession() { return isUbuntuTouchMobileEnvironment(processEnvironment()); }

bool isUbuntuTouchSession() {
  auto env = processEnvironment();
  return isUbuntuTouchMobileEnvironment(env) || isUbuntuTouchConvergenceEnvironment(env);
}

bool layoutPreferenceSettingVisible() { return !isUbuntuTouchMobileSession(); }

AppLayoutMode resolveAppLayoutMode(double width, AppLayoutPreference pref, const Environment& env) {
  // Comes before the preference, so a saved "desktop" cannot expand the layout on a phone session,
  // where the setting is hidden too.
  if (isUbuntuTouchMobileEnvironment(env)) return AppLayoutMode::compact;
  if (pref == AppLayoutPreference::desktop) return AppLayoutMode::expanded;
  if (pref == AppLayoutPreference::mobile) return AppLayoutMode::compact;
  auto form = normalised(env, "FORM_FACTOR");
  if (isHandsetOrTablet(form)) return AppLayoutMode::compact;
  if (isLaptopOrDesktop(form)) return AppLayoutMode::expanded;
  // Width counts only when neither preference nor form factor decided: 899 is compact, 900 is
  // expanded.
  return (!std::isnan(width) && width >= 900) ? AppLayoutMode::expanded : AppLayoutMode::compact;
}

AppLayoutMode resolveAppLayoutMode(double width, AppLayoutPreference pref) {
  return resolveAppLayoutMode(width, pref, processEnvironment());
}
bool isCompactLayout(double width, AppLayoutPreference pref) {
  return resolveAppLayoutMode(width, pref) == AppLayoutMode::compact;
}
bool isExpandedLayout(double width, AppLayoutPreference pref) {
  return resolveAppLayoutMode(width, pref) == AppLayoutMode::expanded;
}

// The read finishes before this returns, so the task is already complete; a missing or unknown
// value becomes auto.
platform::Task<AppLayoutPreference> loadSavedAppLayoutPreference() {
  auto stored = platform::prefs::Preferences::instance().getString(kAppLayoutPreferenceKey);
  return platform::readyTask(parseAppLayoutPreference(stored.value_or("")));
}

AppLayoutPreference preloadedAppLayoutPreference() { return gPreloaded; }
void preloadAppLayoutPreference(AppLayoutPreference p) { gPreloaded = p; }

platform::Task<void> AppLayoutPreferenceNotifier::setPreference(AppLayoutPreference p) {
  setState(p);
  // Kept in step with the state, so a notifier built again starts from this choice and not from
  // the one loaded at start-up.
  gPreloaded = p;
  platform::prefs::Preferences::instance().setString(kAppLayoutPreferenceKey, appLayoutPreferenceName(p));
  return platform::readyTask();
}

const platform::state::NotifierProvider<AppLayoutPreferenceNotifier> appLayoutPreferenceProvider(
    {.name = "appLayoutPreferenceProvider"});

}  // namespace vantrel
