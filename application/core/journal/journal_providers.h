#pragma once
// The journal's services in the provider container, and what other features call: the vault's
// fallback master key, the key reset after an identity import, and a forced sync.
#include <functional>
#include <memory>

#include "application/core/journal/journal_crypto.h"
#include "application/core/journal/journal_notifier.h"
#include "application/core/journal/journal_repository.h"
#include "application/core/journal/journal_sync_service.h"
#include "platform/state/state.h"

namespace vantrel {

// The identity seed comes from the end-to-end layer, which installs its source at registration.
using JournalIdentitySeedSource = std::function<platform::Task<JournalBytes>(platform::state::ProviderContainer&)>;
void setJournalIdentitySeedSource(JournalIdentitySeedSource source);

class JournalSyncHealthNotifier : public platform::state::Notifier<JournalSyncHealth> {
 public:
  JournalSyncHealth build() override { return {}; }
  JournalSyncHealth setHealth(JournalSyncHealth health) {
    setState(health);
    return health;
  }
};

// Counts the changes of the local journal (a cycle that went through, an edit shown in the view),
// for readers of the journal rows outside the journal's own view (the home's ticket card).
class JournalRevisionNotifier : public platform::state::Notifier<int> {
 public:
  int build() override { return 0; }
  void bump() { setState(state() + 1); }
};

extern const platform::state::NotifierProvider<JournalSyncHealthNotifier> journalSyncHealthProvider;
extern const platform::state::NotifierProvider<JournalRevisionNotifier> journalRevisionProvider;
extern const platform::state::Provider<std::shared_ptr<JournalCrypto>> journalCryptoProvider;
extern const platform::state::Provider<std::shared_ptr<JournalRepository>> journalRepositoryProvider;
extern const platform::state::Provider<std::shared_ptr<JournalSyncService>> journalSyncServiceProvider;
extern const platform::state::Provider<std::shared_ptr<JournalNotifier>> journalProvider;

// The journal content key settled with the server (32 bytes): the personal vault's master key
// when its server record carries no PIN wrap.
platform::Task<JournalBytes> ensureJournalVaultKeySynced(platform::state::ProviderContainer& container);
// After a new identity was stored: forgets the journal key and starts the sync health again.
void journalOnIdentityChanged(platform::state::ProviderContainer& container);
// A sync that skips the back-off (a running one reruns); waits for it.
platform::Task<void> forceJournalSync(platform::state::ProviderContainer& container);

}  // namespace vantrel
