#pragma once
// The journal's three switches: ticket reminders (nothing is scheduled on these platforms, the
// choice is only kept) and the quick reference's phone and address lines. Each starts from the
// value preloaded at start-up and stores every change.
#include <string>

#include "platform/state/state.h"

namespace vantrel {

class JournalSwitchNotifier : public platform::state::Notifier<bool> {
 public:
  JournalSwitchNotifier(std::string key, bool initial) : key_(std::move(key)), initial_(initial) {}
  bool build() override { return initial_; }
  // Shows the value at once, then stores it.
  void set(bool value);

 private:
  std::string key_;
  bool initial_;
};

extern const platform::state::NotifierProvider<JournalSwitchNotifier> journalTicketRemindersEnabledProvider;
extern const platform::state::NotifierProvider<JournalSwitchNotifier> journalShowPhoneQuickRefProvider;
extern const platform::state::NotifierProvider<JournalSwitchNotifier> journalShowAddressQuickRefProvider;

}  // namespace vantrel
