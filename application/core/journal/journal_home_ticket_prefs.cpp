/*
 * Keeps the dismissed ticket ids as notifier state backed by the preferences: build reads the
 * stored list, and dismiss extends the state and writes the whole list back.
 */
#include "application/core/journal/journal_home_ticket_prefs.h"

#include <algorithm>

#include "platform/prefs/preferences.h"

namespace vantrel {

std::vector<std::string> JournalHomeDismissedTicketsNotifier::build() {
  auto stored = platform::prefs::Preferences::instance().getStringList(kJournalHomeDismissedTicketIdsKey).value_or(
      std::vector<std::string>{});
  // Repeated ids are dropped and the first place kept: a, b, a becomes a, b.
  std::vector<std::string> ids;
  for (auto& id : stored)
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(std::move(id));
  return ids;
}

void JournalHomeDismissedTicketsNotifier::dismiss(const std::string& localId) {
  const auto& now = state();
  // A known id causes neither a state change nor a write.
  if (std::find(now.begin(), now.end(), localId) != now.end()) return;
  auto next = now;
  next.push_back(localId);
  setState(next);
  platform::prefs::Preferences::instance().setStringList(kJournalHomeDismissedTicketIdsKey, next);
}

const platform::state::NotifierProvider<JournalHomeDismissedTicketsNotifier> journalHomeDismissedTicketsProvider(
    {.name = "journalHomeDismissedTickets"});

}  // namespace vantrel
