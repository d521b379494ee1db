#pragma once
// The journal's travel ticket of the moment on the home, and its time relative to now.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "application/models/journal/journal_models.h"

namespace vantrel {

struct JournalHomeTicketSelection {
  JournalItem item;
  bool isPast = false;  // now is after the ticket's time
};

// The earliest ticket leaving within the next 12 hours (both ends included), else the one that
// left last within the past 2 hours. Notes, checklists, deleted items, tickets without a time and
// dismissed tickets never qualify; tickets of one time keep the view's order.
std::optional<JournalHomeTicketSelection> pickHomeJournalTicket(const std::vector<JournalItem>& items, int64_t nowMs,
                                                                const std::vector<std::string>& dismissedIds);

// "Now", "In 5m", "In 3h 5m", "In 2d"; past: "Just now", "5m ago", "1h 30m ago", "2d ago". The
// same in both languages.
std::string formatJournalHomeTicketRelative(int64_t ticketMs, int64_t nowMs, bool isPast);

}  // namespace vantrel
