/*
 * Holds the page-animations choice in the notifier's state, in gPreloaded and in the preferences,
 * with setEnabled() updating all three.
 */
#include "application/core/page_animations.h"

#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {
bool gPreloaded = true;
}

platform::Task<bool> loadSavedPageAnimations() {
  return platform::readyTask(platform::prefs::Preferences::instance().getBool(kPageAnimationsEnabledKey).value_or(true));
}

bool preloadedPageAnimations() { return gPreloaded; }
void preloadPageAnimations(bool enabled) { gPreloaded = enabled; }

void PageAnimationsNotifier::setEnabled(bool enabled) {
  setState(enabled);
  // build() reads this flag, so a notifier built again starts from the latest choice.
  gPreloaded = enabled;
  platform::prefs::Preferences::instance().setBool(kPageAnimationsEnabledKey, enabled);
}

const platform::state::NotifierProvider<PageAnimationsNotifier> pageAnimationsEnabledProvider(
    {.name = "pageAnimationsEnabled"});

}  // namespace vantrel
