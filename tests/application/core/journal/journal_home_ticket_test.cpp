// The home's ticket of the moment: which ticket the card shows, how its time reads relative to
// now, and the dismissed tickets kept in the preferences.
#include "application/core/journal/journal_home_ticket.h"

#include <gtest/gtest.h>

#include "application/core/journal/journal_home_ticket_prefs.h"
#include "platform/prefs/preferences.h"
#include "platform/state/state.h"
#include "support/test_env.h"

using namespace vantrel;

namespace {

constexpr int64_t kMin = 60'000;
constexpr int64_t kHour = 60 * kMin;
// A fixed now handed to the code under test, so limits can be checked to the millisecond whatever
// the real clock says.
constexpr int64_t kNow = 1'767'225'600'000;

// The id doubles as the title. Passing nullopt gives a ticket without a date, and another kind
// gives an item that carries a date but is no ticket.
JournalItem ticket(const std::string& id, std::optional<int64_t> at, JournalKind kind = JournalKind::ticket) {
  JournalItem t;
  t.localId = id;
  t.kind = kind;
  t.title = id;
  t.ticketDateMs = at;
  return t;
}

// Folds the whole answer into one string, so a single comparison checks the choice and its past
// flag: "a", "a past" or "none".
std::string picked(const std::vector<JournalItem>& items, const std::vector<std::string>& dismissed = {}) {
  const auto p = pickHomeJournalTicket(items, kNow, dismissed);
  return p ? p->item.localId + (p->isPast ? " past" : "") : "none";
}

}  // namespace

// Both limits are inclusive: 43,200,000 ms ahead is shown and 43,200,001 is not. Any upcoming
// ticket in range goes before a recent one, even when the recent one is nearer to now: 5 hours
// ahead beats 30 minutes ago. Among upcoming tickets the earliest wins, among past ones the
// latest.
TEST(JournalHomeTicket, TheTicketOfTheMomentLeavesWithinTwelveHoursOrLeftWithinTwo) {
  // Due in an hour, well within range, so the deleted flag alone keeps it off the card.
  auto gone = ticket("gone", kNow + kHour);
  gone.deleted = true;
  struct Case {
    const char* what;
    std::vector<JournalItem> items;
    std::vector<std::string> dismissed;
    const char* shown;
  } cases[] = {
      {"exactly 12 hours ahead", {ticket("a", kNow + 12 * kHour)}, {}, "a"},
      {"12 hours and 1 ms ahead", {ticket("a", kNow + 12 * kHour + 1)}, {}, "none"},
      {"its time now is upcoming", {ticket("a", kNow)}, {}, "a"},
      {"left exactly 2 hours ago", {ticket("a", kNow - 2 * kHour)}, {}, "a past"},
      {"left 2 hours and 1 ms ago", {ticket("a", kNow - 2 * kHour - 1)}, {}, "none"},
      {"upcoming before recent", {ticket("old", kNow - 30 * kMin), ticket("soon", kNow + 5 * kHour)}, {}, "soon"},
      {"the earlier upcoming", {ticket("later", kNow + 3 * kHour), ticket("sooner", kNow + kHour)}, {}, "sooner"},
      {"the one that left last", {ticket("first", kNow - 90 * kMin), ticket("last", kNow - 10 * kMin)}, {}, "last past"},
      {"only dated tickets",
       {ticket("note", kNow + kHour, JournalKind::note), ticket("list", kNow + kHour, JournalKind::checklist),
        ticket("undated", std::nullopt)},
       {},
       "none"},
      {"a deleted ticket", {gone}, {}, "none"},
      {"the next recent replaces a dismissed one",
       {ticket("first", kNow - 90 * kMin), ticket("last", kNow - 10 * kMin)},
       {"last"},
       "first past"},
      {"the only recent dismissed", {ticket("last", kNow - 10 * kMin)}, {"last"}, "none"},
      {"dismissed, then moved into the future", {ticket("moved", kNow + kHour)}, {"moved"}, "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(picked(c.items, c.dismissed), c.shown) << c.what;
}

// Parts are cut, not rounded: 59 min 59 s reads "In 59m". A zero minute part is dropped, so 2
// hours is "2h ago", and from 24 hours on just whole days are given: 50 hours reads "2d ago".
TEST(JournalHomeTicket, TicketTimesReadRelativeToNow) {
  struct Case {
    int64_t offset;  // ticket minus now
    bool past;
    const char* text;
  } cases[] = {
      {59'000, false, "Now"},
      {0, false, "Now"},
      {59 * kMin + 59'000, false, "In 59m"},
      {60 * kMin, false, "In 1h"},
      {61 * kMin, false, "In 1h 1m"},
      {3 * kHour + 5 * kMin, false, "In 3h 5m"},
      {24 * kHour, false, "In 1d"},
      {23 * kHour + 59 * kMin, false, "In 23h 59m"},
      {-30'000, true, "Just now"},
      {-5 * kMin, true, "5m ago"},
      {-90 * kMin, true, "1h 30m ago"},
      {-2 * kHour, true, "2h ago"},
      {-50 * kHour, true, "2d ago"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatJournalHomeTicketRelative(kNow + c.offset, kNow, c.past), c.text) << c.offset;
}

// The first block dismisses through the notifier, the rest opens the same file afresh as a later
// run would. The second "b" neither adds an entry nor moves the first one, hence {"b", "a"}.
TEST(JournalHomeTicket, DismissedTicketsAreStoredInOrderOnceEachAndReadBackInTheNextRun) {
  testsupport::TempDir dir("vantrel_home_ticket_");
  const auto file = dir.path() / "prefs.json";
  {
    platform::prefs::Preferences prefs(file);
    auto* previous = platform::prefs::Preferences::setInstanceForTesting(&prefs);
    platform::state::ProviderContainer c;
    EXPECT_TRUE(c.read(journalHomeDismissedTicketsProvider).empty());
    auto& n = platform::state::notifierOf(c, journalHomeDismissedTicketsProvider);
    n.dismiss("b");
    n.dismiss("a");
    n.dismiss("b");
    EXPECT_EQ(c.read(journalHomeDismissedTicketsProvider), (std::vector<std::string>{"b", "a"}));
    // Puts the list on disk before the file is opened again below.
    prefs.flushNow();
    // Restored while prefs is still alive, since the shared instance would otherwise point to a
    // destroyed object once the block ends.
    platform::prefs::Preferences::setInstanceForTesting(previous);
  }
  platform::prefs::Preferences prefs(file);
  EXPECT_EQ(prefs.getStringList(kJournalHomeDismissedTicketIdsKey), (std::vector<std::string>{"b", "a"}));
  auto* previous = platform::prefs::Preferences::setInstanceForTesting(&prefs);
  {
    // A new container holds no state from the first one, so its value has to come from the
    // preferences. Its block ends before the instance is put back.
    platform::state::ProviderContainer next;
    EXPECT_EQ(next.read(journalHomeDismissedTicketsProvider), (std::vector<std::string>{"b", "a"}));
  }
  platform::prefs::Preferences::setInstanceForTesting(previous);
}
