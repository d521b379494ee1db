#pragma once
// The themed icons of the journal's kinds and ticket categories.
#include <cstdio>
#include <string>

#include "application/models/journal/journal_models.h"

namespace vantrel {

inline const char* journalKindIcon(JournalKind kind) {
  switch (kind) {
    case JournalKind::note: return "accessories-text-editor-symbolic";
    case JournalKind::checklist: return "checkbox-checked-symbolic";
    case JournalKind::ticket: return "emblem-documents-symbolic";
  }
  return "accessories-text-editor-symbolic";
}

inline const char* ticketCategoryIcon(TicketCategory category) {
  switch (category) {
    case TicketCategory::flight: return "airplane-mode-symbolic";
    case TicketCategory::ferry: return "find-location-symbolic";
    case TicketCategory::train: return "emoji-travel-symbolic";
    case TicketCategory::other: return "emblem-documents-symbolic";
  }
  return "emblem-documents-symbolic";
}

// "#RRGGBB" of an ARGB colour.
inline std::string journalCssColour(uint32_t argb) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06X", argb & 0xFFFFFFu);
  return buf;
}

}  // namespace vantrel
