#pragma once
// Two devices' edits of one item that both started from `base`: this device's (`mine`, what the
// user typed) and another's (`theirs`, the copy that arrived), merged so nothing typed is lost.
// An edit of text is its one changed stretch (what lies between the start and the end it shares
// with the base). Stretches apart from each other are both applied; stretches that overlap or
// touch keep this device's text whole and say so, as the stored copies' conflict rule keeps the
// pending local edit.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/models/journal/journal_models.h"

namespace vantrel {

struct JournalTextMerge {
  std::string text;
  bool conflict = false;  // both changed the same stretch: `text` is `mine`
  // Their change as it applies to `mine`, in bytes: what an open editor replaces in place so its
  // cursor and selection stay where the user left them. None when nothing of theirs goes in.
  struct Splice {
    std::size_t at = 0;
    std::size_t removed = 0;
    std::string inserted;
    bool operator==(const Splice&) const = default;
  };
  std::optional<Splice> theirsInMine;
};
JournalTextMerge mergeJournalText(std::string_view base, std::string_view mine, std::string_view theirs);

struct JournalChecklistMerge {
  std::vector<JournalChecklistEntry> entries;
  bool conflict = false;  // both changed one entry, or one side removed what the other changed
};
// By entry id: theirs' order; an entry added on either side is kept (this device's additions at
// the end); one removed on a side that the other left alone goes; for an entry changed on one
// side that side's version, changed on both (or changed here and removed there) this device's.
JournalChecklistMerge mergeJournalChecklist(const std::vector<JournalChecklistEntry>& base,
                                            const std::vector<JournalChecklistEntry>& mine,
                                            const std::vector<JournalChecklistEntry>& theirs);

}  // namespace vantrel
