/*
 * Keeps three on/off choices as observable state backed by the preferences store. A provider's
 * factory seeds its notifier from the preloaded start-up values, so building one reads no
 * preferences here, and a later change goes through the one setter.
 */
#include "application/core/journal/journal_prefs.h"

#include "application/core/journal/journal_feature.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

// Listeners get the value before the store is written. The initial value stays as constructed, so
// build() still returns the start-up choice after a change.
void JournalSwitchNotifier::set(bool value) {
  setState(value);
  platform::prefs::Preferences::instance().setBool(key_, value);
}

// The preloaded values are read when the factory runs, not when this constant is initialized.
const platform::state::NotifierProvider<JournalSwitchNotifier> journalTicketRemindersEnabledProvider(
    {.name = "journalTicketRemindersEnabledProvider"}, [] {
      return std::make_unique<JournalSwitchNotifier>("journal_ticket_reminders_enabled",
                                                     preloadedJournalStartupPrefs().ticketRemindersEnabled);
    });
const platform::state::NotifierProvider<JournalSwitchNotifier> journalShowPhoneQuickRefProvider(
    {.name = "journalShowPhoneQuickRefProvider"}, [] {
      return std::make_unique<JournalSwitchNotifier>("journal_show_phone_quick_ref",
                                                     preloadedJournalStartupPrefs().showPhoneQuickRef);
    });
const platform::state::NotifierProvider<JournalSwitchNotifier> journalShowAddressQuickRefProvider(
    {.name = "journalShowAddressQuickRefProvider"}, [] {
      return std::make_unique<JournalSwitchNotifier>("journal_show_address_quick_ref",
                                                     preloadedJournalStartupPrefs().showAddressQuickRef);
    });

}  // namespace vantrel
