#pragma once
// How every place that shows a travel ticket dresses it by its category: one colour set and one
// label per category, and one way of writing the ticket's time.
#include <array>
#include <cstdint>
#include <string>

#include "application/models/journal/journal_models.h"

namespace vantrel {

struct TicketCategoryStyle {
  uint32_t accent;  // ARGB: borders, shadows, unselected icons
  uint32_t soft;    // light backgrounds
  uint32_t deep;    // selected labels and icons, a set date
  std::array<uint32_t, 3> gradient;  // light to dark, the icon tile
};

inline constexpr std::array<TicketCategory, 4> kTicketCategoryOrder = {TicketCategory::flight, TicketCategory::ferry,
                                                                       TicketCategory::train, TicketCategory::other};

const TicketCategoryStyle& ticketCategoryStyle(TicketCategory category);
std::string ticketCategoryLabel(TicketCategory category, bool hungarian);
// Local time as "Mon, 5 Jan 2026 · 14:05", with English abbreviations in both languages.
std::string formatTicketDate(int64_t ms);

}  // namespace vantrel
