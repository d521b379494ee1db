// Two devices' edits of one note or checklist that started from one copy: what merges, where
// their change lands in this device's text, and what is a conflict (this device's text kept).
#include "application/models/journal/journal_merge.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(JournalMerge, TextEditsApartAreBothKeptAndTouchingOnesKeepMine) {
  using Splice = JournalTextMerge::Splice;
  struct Case {
    const char* name;
    std::string base, mine, theirs;
    std::string want;
    bool conflict;
    // Where their change goes in this device's text, as byte offset, bytes removed and text put
    // in. It is empty when there is nothing of theirs to apply: they changed nothing, both made
    // the same change, or the edits conflict.
    std::optional<Splice> splice;
  };
  // Offsets count in mine, not in base. "three" starts at 8 in "one two three"; adding "1 " before
  // it moves the splice to 10, and removing "one " moves it to 4. Each side counts as one changed
  // stretch, so "Ybcdef!", changed at both ends, covers the whole text and collides with the X in
  // the middle. Stretches that only meet, c replaced here and d there, conflict too.
  const Case cases[] = {
      {"nothing typed here: theirs", "gate 12\n", "gate 12\n", "gate 31\n", "gate 31\n", false, Splice{5, 2, "31"}},
      {"nothing changed there: mine", "gate 12\n", "gate 12\nseat", "gate 12\n", "gate 12\nseat", false, std::nullopt},
      {"the same on both", "a", "ab", "ab", "ab", false, std::nullopt},
      {"theirs before mine", "gate 12\n", "gate 12\nseat 14C", "gate 31\n", "gate 31\nseat 14C", false, Splice{5, 2, "31"}},
      {"theirs after mine, moved by what I added", "one two three", "one 1 two three", "one two 3",
       "one 1 two 3", false, Splice{10, 5, "3"}},
      {"theirs after what I removed", "one two three", "two three", "one two 3", "two 3", false, Splice{4, 5, "3"}},
      {"both inserted at one place", "ab", "aXb", "aYb", "aXb", true, std::nullopt},
      {"both appended", "note\n", "note\nmine", "note\ntheirs", "note\nmine", true, std::nullopt},
      {"stretches touch", "abcdef", "abXdef", "abcYef", "abXdef", true, std::nullopt},
      {"theirs around mine", "abcdef", "abcXdef", "Ybcdef!", "abcXdef", true, std::nullopt},
      // Shared starts and ends never cut a character: é is two bytes that share their first.
      {"multi-byte characters", "caf\xC3\xA9 x", "caf\xC3\xA9 xy", "caf\xC3\xA8 x", "caf\xC3\xA8 xy", false,
       Splice{3, 2, "\xC3\xA8"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto m = mergeJournalText(c.base, c.mine, c.theirs);
    EXPECT_EQ(m.text, c.want);
    EXPECT_EQ(m.conflict, c.conflict);
    // For é against è, a plain byte comparison would find four shared bytes and give {4, 1}. The
    // expected {3, 2} steps back to the start of the character.
    EXPECT_EQ(m.theirsInMine, c.splice);
    // The splice applied to mine gives the merged text.
    if (m.theirsInMine) {
      std::string applied = c.mine;
      // replace counts bytes and throws if the offset lies past the end of mine, so an offset
      // counted in another text shows up here as a wrong result or an exception.
      applied.replace(m.theirsInMine->at, m.theirsInMine->removed, m.theirsInMine->inserted);
      EXPECT_EQ(applied, m.text);
    }
  }
}

TEST(JournalMerge, ChecklistEntriesMergeByIdAndNothingAddedIsLost) {
  using E = JournalChecklistEntry;
  // The start both devices share. Entries are id, text and ticked state, and the id alone pairs
  // them up across the three lists.
  const std::vector<E> base{{"p", "Passport", false}, {"c", "Charger", false}, {"t", "Tent", false}};
  struct Case {
    const char* name;
    std::vector<E> mine, theirs, want;
    bool conflict;
  };
  // The result follows theirs' order, and entries only this device has come after it: Sunscreen,
  // then Map. A Charger ticked here but removed there therefore returns at the end, not in its old
  // place. Removing an entry the other side left alone is no conflict; removing one the other side
  // changed is, and this device's choice stands either way.
  const Case cases[] = {
      {"added on both sides", {base[0], base[1], base[2], {"m", "Map", false}},
       {base[0], base[1], base[2], {"s", "Sunscreen", false}},
       {base[0], base[1], base[2], {"s", "Sunscreen", false}, {"m", "Map", false}}, false},
      {"ticked on either side", {{"p", "Passport", true}, base[1], base[2]}, {base[0], {"c", "Charger", true}, base[2]},
       {{"p", "Passport", true}, {"c", "Charger", true}, base[2]}, false},
      {"removed there, left alone here", base, {base[0], base[2]}, {base[0], base[2]}, false},
      {"removed here, left alone there", {base[0], base[2]}, base, {base[0], base[2]}, false},
      {"ticked here, removed there: kept", {base[0], {"c", "Charger", true}, base[2]}, {base[0], base[2]},
       {base[0], base[2], {"c", "Charger", true}}, true},
      {"removed here, ticked there: removed", {base[0], base[2]}, {base[0], {"c", "Charger", true}, base[2]},
       {base[0], base[2]}, true},
      {"changed on both: mine", {{"p", "Passport!", false}, base[1], base[2]}, {{"p", "ID card", false}, base[1], base[2]},
       {{"p", "Passport!", false}, base[1], base[2]}, true},
      {"theirs' order", {base[0], base[1], base[2]}, {base[2], base[0], base[1]}, {base[2], base[0], base[1]}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto m = mergeJournalChecklist(base, c.mine, c.theirs);
    // Vectors compare element by element, so a right set of entries in the wrong order fails as
    // well.
    EXPECT_EQ(m.entries, c.want);
    EXPECT_EQ(m.conflict, c.conflict);
  }
}

}  // namespace
}  // namespace vantrel
