/*
 * Picks the ticket the home shows and words its distance from now. Selection filters the items,
 * sorts them by time, scans forward for the next departure and, if there is none, backward for the
 * latest one gone. The selection's `isPast` tells the formatter which way to subtract.
 */
#include "application/core/journal/journal_home_ticket.h"

#include <algorithm>

namespace vantrel {

namespace {
constexpr int64_t kMinuteMs = 60'000;
constexpr int64_t kHourMs = 60 * kMinuteMs;
constexpr int64_t kUpcomingWindowMs = 12 * kHourMs;
constexpr int64_t kRecentWindowMs = 2 * kHourMs;
}  // namespace

std::optional<JournalHomeTicketSelection> pickHomeJournalTicket(const std::vector<JournalItem>& items, int64_t now,
                                                                const std::vector<std::string>& dismissedIds) {
  // Pointers into `items`, used only during this call; the selection returned holds a copy.
  std::vector<const JournalItem*> tickets;
  for (const auto& item : items) {
    if (item.kind != JournalKind::ticket || !item.ticketDateMs || item.deleted) continue;
    if (std::find(dismissedIds.begin(), dismissedIds.end(), item.localId) != dismissedIds.end()) continue;
    tickets.push_back(&item);
  }
  std::stable_sort(tickets.begin(), tickets.end(),
                   [](const auto* a, const auto* b) { return *a->ticketDateMs < *b->ticketDateMs; });
  for (const auto* t : tickets) {
    const auto at = *t->ticketDateMs;
    if (now <= at && at <= now + kUpcomingWindowMs) return JournalHomeTicketSelection{*t, false};
  }
  // Walking backward makes the latest departure win. With now at 10:00, a ticket of 08:00 still
  // qualifies and one of 07:59 does not.
  for (auto it = tickets.rbegin(); it != tickets.rend(); ++it) {
    const auto at = *(*it)->ticketDateMs;
    if (at < now && now <= at + kRecentWindowMs) return JournalHomeTicketSelection{**it, true};
  }
  return std::nullopt;
}

std::string formatJournalHomeTicketRelative(int64_t ticketMs, int64_t nowMs, bool isPast) {
  // A time on the other side of now than `isPast` says is clamped to 0 and reads as now.
  const int64_t span = std::max<int64_t>(0, isPast ? nowMs - ticketMs : ticketMs - nowMs);
  const auto minutes = span / kMinuteMs;
  const auto hours = span / kHourMs;
  const auto days = span / (24 * kHourMs);
  // Divisions round down: 5,430,000 ms is 90 minutes and 1 hour, leaving 30, so "In 1h 30m".
  const auto rest = minutes - 60 * hours;
  auto phrase = [isPast](const std::string& amount) { return isPast ? amount + " ago" : "In " + amount; };
  if (minutes < 1) return isPast ? "Just now" : "Now";
  if (hours < 1) return phrase(std::to_string(minutes) + "m");
  // From 24 hours on only whole days show, so 47 hours reads "1d".
  if (hours > 23) return phrase(std::to_string(days) + "d");
  if (rest < 1) return phrase(std::to_string(hours) + "h");
  return phrase(std::to_string(hours) + "h " + std::to_string(rest) + "m");
}

}  // namespace vantrel
