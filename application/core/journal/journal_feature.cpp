#include "application/core/journal/journal_feature.h"

#include "application/core/common/pref_reads.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/shell/preloaded_value.h"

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
  r.addRealtimeSubscription(kJournalChanged, ServiceWatchScope::signedIn);  // the journal sync is not built yet
}

}  // namespace vantrel
