#include "application/core/keyboard/keyboard_feature.h"

#include "application/core/keyboard/in_app_keyboard_prefs.h"
#include "application/core/keyboard/ubuntu_touch_system_keyboard.h"
#include "application/core/shell/feature_registry.h"

namespace vantrel {

void registerKeyboardFeature(FeatureRegistry& r) {
  // Before the root view starts: the probe forgets the last run's choice until step 24 loads it.
  r.addLaunchWork(LaunchPhase::beforeSession,
                  [](const LaunchContext&) { UbuntuTouchSystemKeyboard::preload().detach(); });
  r.addPreloadStep(24, "in-app keyboard", loadAndHydrateInAppKeyboardPrefs);
}

}  // namespace vantrel
