#include "application/models/journal/journal_merge.h"

#include <algorithm>
#include <map>

namespace vantrel {

namespace {

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// One side's change: base[from, to) became `by`.
struct Stretch {
  std::size_t from = 0, to = 0;
  std::string_view by;
};

// The stretch of `base` that `edited` changed, never cutting a character.
Stretch changed(std::string_view base, std::string_view edited) {
  const std::size_t shorter = std::min(base.size(), edited.size());
  std::size_t head = 0;
  while (head < shorter && base[head] == edited[head]) ++head;
  while (head > 0 && ((head < base.size() && continuation(base[head])) || (head < edited.size() && continuation(edited[head]))))
    --head;
  std::size_t tail = 0;
  while (tail < shorter - head && base[base.size() - 1 - tail] == edited[edited.size() - 1 - tail]) ++tail;
  // The shared end starts at a character in both.
  while (tail > 0 && (continuation(base[base.size() - tail]) || continuation(edited[edited.size() - tail]))) --tail;
  return {head, base.size() - tail, edited.substr(head, edited.size() - tail - head)};
}

}  // namespace

JournalTextMerge mergeJournalText(std::string_view base, std::string_view mine, std::string_view theirs) {
  JournalTextMerge out;
  if (theirs == base || theirs == mine) {
    out.text = std::string(mine);
    return out;
  }
  const Stretch t = changed(base, theirs);
  if (mine == base) {
    out.text = std::string(theirs);
    out.theirsInMine = JournalTextMerge::Splice{t.from, t.to - t.from, std::string(t.by)};
    return out;
  }
  const Stretch m = changed(base, mine);
  // Apart: one ends before the other starts, with base text between them.
  const bool theirsFirst = t.to < m.from;
  const bool mineFirst = m.to < t.from;
  if (!theirsFirst && !mineFirst) {
    out.text = std::string(mine);
    out.conflict = true;
    return out;
  }
  // Where their stretch lies in `mine`: behind my change it moves by what mine added or removed.
  const std::size_t at = theirsFirst ? t.from : t.from + m.by.size() - (m.to - m.from);
  out.theirsInMine = JournalTextMerge::Splice{at, t.to - t.from, std::string(t.by)};
  out.text = std::string(mine.substr(0, at)) + std::string(t.by) + std::string(mine.substr(at + (t.to - t.from)));
  return out;
}

JournalChecklistMerge mergeJournalChecklist(const std::vector<JournalChecklistEntry>& base,
                                            const std::vector<JournalChecklistEntry>& mine,
                                            const std::vector<JournalChecklistEntry>& theirs) {
  const auto byId = [](const std::vector<JournalChecklistEntry>& list) {
    std::map<std::string, const JournalChecklistEntry*> m;
    for (const auto& e : list) m.emplace(e.id, &e);
    return m;
  };
  const auto inBase = byId(base), inMine = byId(mine), inTheirs = byId(theirs);
  const auto find = [](const auto& m, const std::string& id) -> const JournalChecklistEntry* {
    auto it = m.find(id);
    return it == m.end() ? nullptr : it->second;
  };
  JournalChecklistMerge out;
  for (const auto& e : theirs) {
    const auto* b = find(inBase, e.id);
    const auto* mn = find(inMine, e.id);
    if (!b) {
      out.entries.push_back(mn ? *mn : e);  // added there (or on both sides alike)
      continue;
    }
    const bool theyChanged = !(e == *b);
    if (!mn) {
      // Removed here: it goes, unless they changed it meanwhile.
      if (theyChanged) out.conflict = true;
      continue;
    }
    const bool iChanged = !(*mn == *b);
    if (iChanged && theyChanged && !(*mn == e)) out.conflict = true;
    out.entries.push_back(iChanged ? *mn : e);
  }
  for (const auto& e : mine) {
    if (find(inTheirs, e.id)) continue;
    const auto* b = find(inBase, e.id);
    if (!b) {
      out.entries.push_back(e);  // added here
    } else if (!(e == *b)) {
      out.entries.push_back(e);  // changed here, removed there: kept
      out.conflict = true;
    }
  }
  return out;
}

}  // namespace vantrel
