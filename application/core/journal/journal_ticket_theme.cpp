/*
 * Maps a ticket's category to its colours and its label, and turns a millisecond timestamp into
 * display text; the three functions are independent and share no changing state.
 */
#include "application/core/journal/journal_ticket_theme.h"

#include <ctime>

namespace vantrel {

// The result refers to a function-local static, so callers may hold it for the life of the
// program. The switch has no default, which lets a compiler warn about a new category without a
// case; a value that no case returns for gets the set of "other".
const TicketCategoryStyle& ticketCategoryStyle(TicketCategory category) {
  static const TicketCategoryStyle kFlight{0xFF6FB1F0, 0xFFE8F2FE, 0xFF4A90D9, {0xFF93C5FD, 0xFF6FB1F0, 0xFF4A90D9}};
  static const TicketCategoryStyle kFerry{0xFF5CCBB4, 0xFFE6F7F2, 0xFF3BA894, {0xFF7EDFC8, 0xFF5CCBB4, 0xFF3BA894}};
  static const TicketCategoryStyle kTrain{0xFF7C6FF0, 0xFFEDE9FF, 0xFF5E52C4, {0xFFABA0FF, 0xFF7C6FF0, 0xFF5E52C4}};
  static const TicketCategoryStyle kOther{0xFFFF9800, 0xFFFFF3E0, 0xFFE65100, {0xFFFFB74D, 0xFFFF9800, 0xFFE65100}};
  switch (category) {
    case TicketCategory::flight: return kFlight;
    case TicketCategory::ferry: return kFerry;
    case TicketCategory::train: return kTrain;
    case TicketCategory::other: break;
  }
  return kOther;
}

std::string ticketCategoryLabel(TicketCategory category, bool hungarian) {
  switch (category) {
    case TicketCategory::flight: return hungarian ? "Repülő" : "Flight";
    case TicketCategory::ferry: return hungarian ? "Komp" : "Ferry";
    case TicketCategory::train: return hungarian ? "Vonat" : "Train";
    case TicketCategory::other: break;
  }
  return hungarian ? "Egyéb" : "Other";
}

std::string formatTicketDate(int64_t ms) {
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Rounds down on both sides of 1970: plain division would turn -1 ms into second 0, while (-1 -
  // 999) / 1000 gives -1.
  std::time_t secs = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  std::tm tm{};
  localtime_r(&secs, &tm);
  char buf[64];
  // tm_wday counts from Sunday and tm_mon from January, both from 0, which fixes the order of the
  // two tables.
  std::snprintf(buf, sizeof buf, "%s, %d %s %04d \u00b7 %02d:%02d", kDays[tm.tm_wday], tm.tm_mday, kMonths[tm.tm_mon],
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min);
  return buf;
}

}  // namespace vantrel
