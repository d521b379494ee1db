/*
 * Holds one process-wide pair of callbacks and runs them on request; an empty callback is skipped,
 * so a request made before they are installed does nothing.
 */
#include "application/e2e/keys/identity_journal_port.h"

namespace vantrel {

IdentityJournalPort& identityJournalPort() {
  static IdentityJournalPort port;
  return port;
}

void notifyJournalIdentityChanged(platform::state::ProviderContainer& container) {
  if (identityJournalPort().onIdentityChanged) identityJournalPort().onIdentityChanged(container);
}

void requestJournalSync(platform::state::ProviderContainer& container) {
  if (identityJournalPort().forceSync) identityJournalPort().forceSync(container);
}

}  // namespace vantrel
