#include "application/core/pets/kitten_home_classic_layout.h"

#include "application/core/common/pref_reads.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {
constexpr const char* kKey = "kitten_home_classic_layout";
}

bool KittenHomeClassicLayoutNotifier::build() { return storedFlag(kKey, false); }

void KittenHomeClassicLayoutNotifier::setEnabled(bool on) {
  setState(on);
  platform::prefs::Preferences::instance().setBool(kKey, on);
}

const platform::state::NotifierProvider<KittenHomeClassicLayoutNotifier> kittenHomeClassicLayoutProvider(
    {.name = "kittenHomeClassicLayout"});

}  // namespace vantrel
