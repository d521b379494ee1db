// What the journal screen writes on its tiles and rows, how it orders tickets and when the sync
// banner shows.
#include <gtest/gtest.h>

#include "application/widgets/journal/journal_tile_rules.h"

using namespace vantrel;

namespace {

// Leaves every field but title and body at its default, so a row of the table below depends on
// these two strings alone.
JournalItem note(std::string title, std::string body) {
  JournalItem i;
  i.title = std::move(title);
  i.body = std::move(body);
  return i;
}

TEST(JournalTileRules, NoteCardTitleAndSubtitle) {
  struct Case {
    const char* name;
    JournalItem item;
    std::string title, subtitle;
  };
  // The two lengths sit on either side of the title limit: 48 units pass whole, while 49 become
  // the first 45 plus an ellipsis.
  const std::string l48(48, 'a'), l49 = std::string(49, 'b');
  const std::string accented48 = std::string(46, 'c') + "éé";  // 48 UTF-16 units, 50 bytes
  // Each é takes two bytes in UTF-8, so the loop stops at exactly 3000. With the one-byte "e" put
  // before it in the last row, characters start at odd offsets and an even byte limit falls inside
  // one. The expected text therefore ends one byte short of the limit: 1 + (limit - 2).
  std::string longAccented;
  while (longAccented.size() < 3000) longAccented += "é";
  // A title taken from the body uses up its line, so the subtitle starts at the next non-blank
  // one. A title of the note's own leaves the body whole, even when its first line repeats that
  // title.
  for (const auto& c : std::vector<Case>{
           {"blank title, four body lines", note(" ", "First\n\n  third  \nlast"), "First", "third\nlast"},
           {"body equal to the title", note("Milk ", " Milk"), "Milk", ""},
           {"body adds a line to the title", note("Milk", "Milk\neggs"), "Milk", "Milk\neggs"},
           {"blank note", note("  ", " \n "), "Untitled", ""},
           {"first line of 48 units stays whole", note("", l48), l48, ""},
           {"first line of 49 units is cut", note("", l49), std::string(45, 'b') + "…", ""},
           {"units, not bytes, are counted", note("", accented48), accented48, ""},
           {"a pair above the basic plane counts twice", note("", std::string(47, 'd') + "😀"),
            std::string(45, 'd') + "…", ""},
           {"a long body gives the tile its start", note("Long", std::string(70000, 'e')), "Long",
            std::string(kNoteCardSubtitleMaxBytes, 'e') + "…"},
           {"never half a character", note("Long", "e" + longAccented), "Long",
            "e" + longAccented.substr(0, kNoteCardSubtitleMaxBytes - 2) + "…"},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(noteCardTitle(c.item, "Untitled"), c.title);
    EXPECT_EQ(noteCardSubtitle(c.item), c.subtitle);
  }
}

TEST(JournalTileRules, ChecklistProgress) {
  JournalItem list;
  EXPECT_EQ(checklistProgressText(list, "No items yet"), "No items yet");
  // The third member marks an item done, here for 0 and 1, which gives "2 / 5".
  for (int i = 0; i < 5; ++i) list.checklistItems.push_back({std::to_string(i), "x", i < 2});
  EXPECT_EQ(checklistProgressText(list, "No items yet"), "2 / 5");
}

TEST(JournalTileRules, TicketsSplitIntoUpcomingAndPast) {
  auto ticket = [](std::string id, std::optional<int64_t> at, int64_t edited) {
    JournalItem t;
    t.localId = std::move(id);
    t.kind = JournalKind::ticket;
    t.ticketDateMs = at;
    t.updatedAtMs = edited;
    return t;
  };
  const int64_t now = 1'000'000;
  // A ticket dated exactly now still counts as upcoming. Dated ones run soonest first, then
  // undated ones by latest edit (5 before 1); past ones run most recent first, so now - 10
  // precedes now - 100.
  const auto g = groupTickets({ticket("undated-old", std::nullopt, 1), ticket("later", now + 50, 9),
                               ticket("now", now, 9), ticket("undated-new", std::nullopt, 5),
                               ticket("yesterday", now - 10, 9), ticket("last-week", now - 100, 9)},
                              now);
  // Keeps the group's order, so the comparisons below check sorting as well as membership.
  auto ids = [](const std::vector<JournalItem>& v) {
    std::vector<std::string> out;
    for (const auto& i : v) out.push_back(i.localId);
    return out;
  };
  EXPECT_EQ(ids(g.upcoming), (std::vector<std::string>{"now", "later", "undated-new", "undated-old"}));
  EXPECT_EQ(ids(g.past), (std::vector<std::string>{"yesterday", "last-week"}));
}

TEST(JournalTileRules, SyncHealthClasses) {
  using C = JournalHealthClass;
  struct Case {
    JournalSyncHealth health;
    C cls;
  };
  // Without a probe the counts are ignored: five undecryptable of five is still healthy. So is a
  // probed journal with nothing remote.
  for (const auto& c : std::vector<Case>{
           {{.remoteCount = 5, .decryptedCount = 0, .undecryptableCount = 5, .probed = false}, C::healthy},
           {{.remoteCount = 5, .decryptedCount = 5, .undecryptableCount = 0, .probed = true}, C::healthy},
           {{.remoteCount = 0, .decryptedCount = 0, .undecryptableCount = 1, .probed = true}, C::healthy},
           {{.remoteCount = 3, .decryptedCount = 0, .undecryptableCount = 3, .probed = true}, C::blocked},
           {{.remoteCount = 5, .decryptedCount = 3, .undecryptableCount = 2, .probed = true, .needsReseal = true},
            C::partial},
       }) {
    // The rows have no name, so a failure prints their counts, such as 3/0/3.
    EXPECT_EQ(classifyJournalHealth(c.health), c.cls)
        << c.health.remoteCount << "/" << c.health.decryptedCount << "/" << c.health.undecryptableCount;
  }
}

TEST(JournalTileRules, GridColumnsAndStableTints) {
  // 720 is the first width with a third column.
  EXPECT_EQ(notesGridColumns(719), 2);
  EXPECT_EQ(notesGridColumns(720), 3);
  EXPECT_EQ(noteTint("Groceries"), noteTint("Groceries"));
}

}  // namespace
