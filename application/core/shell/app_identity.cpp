/*
 * Maps a stored index to one of two built-in identities and holds the one chosen for the process;
 * a loaded index takes effect only if it is passed to the preload function before the provider
 * builds.
 */
#include "application/core/shell/app_identity.h"

#include <algorithm>

#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {
int gPreloaded = 0;
}

const AppIdentityOption& appIdentityOption(int index) {
  static const AppIdentityOption options[] = {
      {0, "Vantrel", "assets/icon/app_icon_light.png", std::string("assets/icon/app_icon_dark.png")},
      {1, "B&T", "assets/icon/cat2.png", std::nullopt},
  };
  return options[std::clamp(index, 0, 1)];
}

platform::Task<int> loadSavedIdentityIndex() {
  auto& prefs = platform::prefs::Preferences::instance();
  auto stored = prefs.getInt(kAppIdentityIndexKey);
  // A stored 7 gives 1 and is rewritten as 1; a missing value is stored as 0.
  int result = (!stored || *stored == 0) ? 0 : 1;
  if (!stored || *stored != result) prefs.setInt(kAppIdentityIndexKey, result);
  return platform::readyTask(result);
}

void preloadAppIdentityIndex(int index) { gPreloaded = std::clamp(index, 0, 1); }
int preloadedAppIdentityIndex() { return gPreloaded; }

const platform::state::NotifierProvider<AppIdentityNotifier> appIdentityProvider({.name = "appIdentityProvider"});

}  // namespace vantrel
