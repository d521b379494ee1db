/*
 * Serves the switch from the preferences struct held in memory, and on a change updates that
 * struct, the published state and the stored key, in that order.
 */
#include "application/core/pets/kitten_home_classic_layout.h"

#include "application/core/pets/pets_feature.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {
constexpr const char* kKey = "kitten_home_classic_layout";
}

bool KittenHomeClassicLayoutNotifier::build() { return preloadedPetMapStartupPrefs().homeClassicLayout; }

void KittenHomeClassicLayoutNotifier::setEnabled(bool on) {
  // Set before the state is published, so a build() that runs again returns the new value, not the
  // one read at start-up.
  preloadedPetMapStartupPrefsForUpdate().homeClassicLayout = on;
  setState(on);
  platform::prefs::Preferences::instance().setBool(kKey, on);
}

const platform::state::NotifierProvider<KittenHomeClassicLayoutNotifier> kittenHomeClassicLayoutProvider(
    {.name = "kittenHomeClassicLayout"});

}  // namespace vantrel
