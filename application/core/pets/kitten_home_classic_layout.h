#pragma once
// The classic layout of the home pet card ("kitten_home_classic_layout", off by default): the
// pet-health weight card follows the pet card, and the card leaves out its vitals row.
#include "platform/state/providers.h"

namespace vantrel {

class KittenHomeClassicLayoutNotifier : public platform::state::Notifier<bool> {
 public:
  bool build() override;  // the value read at start-up, or set since
  // Publishes at once, then writes the key.
  void setEnabled(bool on);
};
extern const platform::state::NotifierProvider<KittenHomeClassicLayoutNotifier> kittenHomeClassicLayoutProvider;

}  // namespace vantrel
