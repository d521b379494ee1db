#pragma once
// What key portability asks of the journal, whose content key follows the identity seed: drop
// the key when the identity changed, and sync at once after a device was linked. The end-to-end
// sync feature installs both at launch; a test may put its own in their place.
#include <functional>

#include "platform/state/provider_container.h"

namespace vantrel {

struct IdentityJournalPort {
  // Called right after a new identity was stored, before anything that may fail.
  std::function<void(platform::state::ProviderContainer&)> onIdentityChanged;
  // A forced sync, not waited for, and the journal views rebuilt.
  std::function<void(platform::state::ProviderContainer&)> forceSync;
};

IdentityJournalPort& identityJournalPort();
void notifyJournalIdentityChanged(platform::state::ProviderContainer& container);
void requestJournalSync(platform::state::ProviderContainer& container);

}  // namespace vantrel
