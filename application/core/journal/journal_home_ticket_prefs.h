#pragma once
// The departed tickets the user dismissed from the home's ticket card: ids in the order they were
// dismissed, kept in the preferences and never removed.
#include <string>
#include <vector>

#include "platform/state/providers.h"

namespace vantrel {

inline constexpr const char* kJournalHomeDismissedTicketIdsKey = "journal_home_dismissed_ticket_ids";

class JournalHomeDismissedTicketsNotifier : public platform::state::Notifier<std::vector<std::string>> {
 public:
  std::vector<std::string> build() override;
  // Adds the id (nothing when it is there) and stores the whole list.
  void dismiss(const std::string& localId);
};
extern const platform::state::NotifierProvider<JournalHomeDismissedTicketsNotifier> journalHomeDismissedTicketsProvider;

}  // namespace vantrel
