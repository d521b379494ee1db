#include "application/core/journal/journal_feature.h"

#include "application/core/common/pref_reads.h"
#include "application/core/journal/journal_providers.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/shell/preloaded_value.h"
#include "application/core/vault/journal_vault_key_port.h"

namespace vantrel {

namespace {

PreloadedValue<JournalStartupPrefs>& preloaded() {
  static PreloadedValue<JournalStartupPrefs> v;
  return v;
}

platform::Task<void> journalStep(platform::state::ProviderContainer&) {
  preloaded().set(loadSavedJournalStartupPrefs());
  co_return;
}

}  // namespace

JournalStartupPrefs loadSavedJournalStartupPrefs() {
  JournalStartupPrefs p;
  p.showPhoneQuickRef = storedFlag("journal_show_phone_quick_ref", true);
  p.showAddressQuickRef = storedFlag("journal_show_address_quick_ref", true);
  p.ticketRemindersEnabled = storedFlag("journal_ticket_reminders_enabled", true);
  return p;
}

const JournalStartupPrefs& preloadedJournalStartupPrefs() { return preloaded().get(); }

void registerJournalFeature(FeatureRegistry& r) {
  r.addPreloadStep(19, "journal", journalStep);
  // The sync service lives while a user is signed in: it follows `journal:changed`, reconnects
  // and the way back online itself.
  r.addServiceWatch("journalSyncServiceProvider", ServiceWatchScope::signedIn, [](platform::state::ProviderContainer& c) {
    return c.listen(journalSyncServiceProvider, [](const auto*, const auto&) {}, true);
  });
  r.addRealtimeSubscription(kJournalChanged, ServiceWatchScope::signedIn);
  // Vaults made before their key was wrapped open with the journal's content key.
  setJournalVaultKeyPort([](platform::state::ProviderContainer& c) -> platform::Task<std::string> {
    auto t = ensureJournalVaultKeySynced(c);
    const JournalBytes key = co_await std::move(t);
    co_return std::string(key.begin(), key.end());
  });
}

}  // namespace vantrel
