#pragma once
// What the journal screen writes on its tiles and rows, how it groups tickets and how it reads
// the sync health: plain functions of the items, so the screen only lays them out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "application/models/journal/journal_models.h"

namespace vantrel {

// The trimmed title; else the first body line (longer than 48 UTF-16 units: 45 and "…"); else
// `fallback`.
std::string noteCardTitle(const JournalItem& item, const std::string& fallback);
// The rest of the note below its card title (empty when there is nothing more to say), its start
// only for a long note: far more than four lines of the widest tile hold, then "…".
inline constexpr std::size_t kNoteCardSubtitleMaxBytes = 1024;
std::string noteCardSubtitle(const JournalItem& item);
// "<ticked> / <all>", or `noItems` for a checklist without entries.
std::string checklistProgressText(const JournalItem& item, const std::string& noItems);

struct TicketGroups {
  std::vector<JournalItem> upcoming;  // dated ascending, then undated newest edit first
  std::vector<JournalItem> past;      // most recent first
};
// A ticket without a date or dated at or after `nowMs` is upcoming.
TicketGroups groupTickets(std::vector<JournalItem> tickets, int64_t nowMs);

enum class JournalHealthClass { healthy, partial, blocked };
JournalHealthClass classifyJournalHealth(const JournalSyncHealth& health);

// 3 columns from 720 logical pixels on, else 2.
int notesGridColumns(int width);
// One of the five note tints (ARGB), the same for the same card title.
uint32_t noteTint(const std::string& cardTitle);

}  // namespace vantrel
