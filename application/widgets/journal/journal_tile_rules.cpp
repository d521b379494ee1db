/*
 * Derives what the journal's tiles show from the items alone, without touching widgets or stored
 * state. Title and subtitle of a note go together: a title taken from the body's first line is
 * left out of the subtitle. The ticket grouping and the health class are likewise computed from
 * the arguments only.
 */
#include "application/widgets/journal/journal_tile_rules.h"

#include <algorithm>
#include <array>
#include <sstream>

#include "application/core/common/text_trim.h"

namespace vantrel {

namespace {

// Byte length of the first `units` UTF-16 code units of `s`, and the units `s` has in all.
std::size_t utf16Units(const std::string& s, std::size_t limit, std::size_t* bytesAtLimit) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the UTF-8 length; a four-byte character takes two UTF-16 units, a
    // surrogate pair.
    const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    const std::size_t add = len == 4 ? 2 : 1;
    // True once, at the character that would cross the limit, so a pair is never split: with 44
    // units counted and a limit of 45, an emoji is left out whole. The caller presets the value to
    // the full size for text that never gets there.
    if (bytesAtLimit && units + add > limit && units <= limit) *bytesAtLimit = std::min(i, *bytesAtLimit);
    units += add;
    i += len;
  }
  return units;
}

std::string firstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

}  // namespace

std::string noteCardTitle(const JournalItem& item, const std::string& fallback) {
  const std::string title = trimmedText(item.title);
  if (!title.empty()) return title;
  const std::string body = trimmedText(item.body);
  if (body.empty()) return fallback;
  const std::string line = trimmedText(firstLine(body));
  std::size_t cut = line.size();
  // A line of 49 ASCII letters is cut to 45 plus "…", while one of 48 stays whole.
  if (utf16Units(line, 45, &cut) > 48) return line.substr(0, cut) + "…";
  return line;
}

std::string noteCardSubtitle(const JournalItem& item) {
  const std::string title = trimmedText(item.title);
  const std::string body = trimmedText(item.body);
  if (body.empty()) return "";
  std::string out;
  if (!title.empty()) {
    if (body == title) return "";
    out = body;
  } else {
    std::vector<std::string> lines;
    std::istringstream in(body);
    for (std::string line; std::getline(in, line);) {
      line = trimmedText(line);
      if (!line.empty()) lines.push_back(line);
    }
    for (std::size_t i = 1; i < lines.size(); ++i) out += (i > 1 ? "\n" : "") + lines[i];
  }
  // The tile shows four lines: a label lays out all the text it is given, so only the start goes.
  if (out.size() > kNoteCardSubtitleMaxBytes) {
    // Steps back to the start of a character: if a three-byte one begins at byte 1023, the cut
    // moves from 1024 to 1023. The "…" comes on top of the limit.
    std::size_t cut = kNoteCardSubtitleMaxBytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    out += "…";
  }
  return out;
}

std::string checklistProgressText(const JournalItem& item, const std::string& noItems) {
  if (item.checklistItems.empty()) return noItems;
  const auto ticked = std::count_if(item.checklistItems.begin(), item.checklistItems.end(),
                                    [](const JournalChecklistEntry& e) { return e.checked; });
  return std::to_string(ticked) + " / " + std::to_string(item.checklistItems.size());
}

TicketGroups groupTickets(std::vector<JournalItem> tickets, int64_t nowMs) {
  TicketGroups g;
  // With nowMs 100, dates 100 and none go to upcoming and 50 to past. Only dated tickets reach
  // past, so its sort may dereference the date unchecked.
  for (auto& t : tickets) (!t.ticketDateMs || *t.ticketDateMs >= nowMs ? g.upcoming : g.past).push_back(std::move(t));
  std::stable_sort(g.upcoming.begin(), g.upcoming.end(), [](const JournalItem& a, const JournalItem& b) {
    if (a.ticketDateMs && b.ticketDateMs) return *a.ticketDateMs < *b.ticketDateMs;
    if (a.ticketDateMs || b.ticketDateMs) return a.ticketDateMs.has_value();
    return a.updatedAtMs > b.updatedAtMs;
  });
  std::stable_sort(g.past.begin(), g.past.end(),
                   [](const JournalItem& a, const JournalItem& b) { return *a.ticketDateMs > *b.ticketDateMs; });
  return g;
}

JournalHealthClass classifyJournalHealth(const JournalSyncHealth& h) {
  // Without a probe the result is healthy whatever the counts. After one, 3 undecryptable and 0
  // decrypted of 3 remote is blocked; 3 and 2 is partial.
  if (h.probed && h.remoteCount >= 1 && h.undecryptableCount >= 1 && h.decryptedCount == 0)
    return JournalHealthClass::blocked;
  if (h.probed && h.undecryptableCount >= 1 && h.decryptedCount >= 1) return JournalHealthClass::partial;
  return JournalHealthClass::healthy;
}

int notesGridColumns(int width) { return width >= 720 ? 3 : 2; }

uint32_t noteTint(const std::string& cardTitle) {
  static constexpr std::array<uint32_t, 5> kTints{0xFFFDEAF2, 0xFFEDE9FF, 0xFFE8F2FE, 0xFFE6F7F2, 0xFFFFF3E0};
  // FNV-1a: stable for equal strings everywhere.
  uint32_t h = 2166136261u;
  // The unsigned char keeps bytes above 127 from being sign-extended. Reordering or resizing
  // kTints would recolour existing notes.
  for (unsigned char c : cardTitle) h = (h ^ c) * 16777619u;
  return kTints[h % kTints.size()];
}

}  // namespace vantrel
