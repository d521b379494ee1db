// The journal's records: checklist decoding, ticket dates, copies, the view's edits and the
// plain-text form that copy, share and send-to-chat use.
#include "application/models/journal/journal_models.h"

#include <gtest/gtest.h>

#include "application/models/journal/journal_ticket_date.h"

namespace vantrel {
namespace {

using nlohmann::json;

TEST(JournalModels, ChecklistDecodingKeepsIdsStableAndSkipsNonObjects) {
  // A value that is no list decodes to no entries and does not throw, unlike
  // JournalItemContent::fromText, which refuses a checklist that is text.
  for (const json& notAList : {json::object(), json(5), json(nullptr)}) EXPECT_TRUE(journalChecklistFromJson(notAList).empty());

  // Five elements give four entries, as 42 is dropped. An id is trimmed ("  7  " becomes "7"), and
  // a numeric one becomes text.
  auto entries = journalChecklistFromJson(json::parse(
      R"([{"text":"milk"}, {"id":"  7  ","text":"eggs","checked":true}, 42, {"text":"bread"}, {"id":5,"text":"tea"}])"));
  ASSERT_EQ(entries.size(), 4u);
  // A missing id is built from the element's index and its text, so decoding the same list again
  // gives the same id. Checklist merging pairs entries by id and would take a random one for a new
  // entry.
  EXPECT_EQ(entries[0].id, "legacy-0-milk");
  EXPECT_EQ(entries[1].id, "7");
  EXPECT_TRUE(entries[1].checked);
  EXPECT_EQ(entries[2].id, "legacy-3-bread");  // the number is skipped but keeps its place
  EXPECT_EQ(entries[3].id, "5");
  // The order id, text, checked is part of the expectation. A plain nlohmann::json object would
  // write its keys alphabetically, with checked first.
  EXPECT_EQ(journalChecklistToJson(entries)[1].dump(), R"({"id":"7","text":"eggs","checked":true})");

  // Called directly, the decoder lets the JSON library's type_error out. The same entries inside
  // an item's content come out of fromText as ParseError, so the two need different handlers.
  EXPECT_THROW(journalChecklistFromJson(json::parse(R"([{"text":3}])")), json::type_error);
  EXPECT_THROW(journalChecklistFromJson(json::parse(R"([{"text":"a","checked":"yes"}])")), json::type_error);
}

TEST(JournalModels, TicketDateReadsEveryStoredForm) {
  struct Case {
    json value;
    std::optional<int64_t> want;
  };
  // Text may have spaces around it, a minus sign or a hex prefix: 0x1F is 16 + 15 = 31. It has to
  // be a number to its end, so "12abc" gives no date instead of 12, and true is not taken as 1.
  const Case cases[] = {
      {json(nullptr), std::nullopt},        {json(1767225600000), 1767225600000},
      {json(1.9e12), 1900000000000},        {json(" 1767225600000 "), 1767225600000},
      {json("-25"), -25},                   {json("0x1F"), 31},
      {json("tomorrow"), std::nullopt},     {json(true), std::nullopt},
      {json("12abc"), std::nullopt},        {json::array(), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseJournalTicketDateMs(c.value), c.want) << c.value.dump();
}

TEST(JournalModels, KindsAndCategoriesFallBackToTheirDefaults) {
  EXPECT_EQ(journalKindFromString("checklist"), JournalKind::checklist);
  EXPECT_EQ(journalKindFromString("ticket"), JournalKind::ticket);
  // Names match exactly, case included, and a name that does not match turns into the default
  // without an error.
  EXPECT_EQ(journalKindFromString("Ticket"), JournalKind::note);
  EXPECT_EQ(journalKindFromString(""), JournalKind::note);
  EXPECT_EQ(ticketCategoryFromString("ferry"), TicketCategory::ferry);
  EXPECT_EQ(ticketCategoryFromString("bus"), TicketCategory::other);
  EXPECT_EQ(journalKindName(JournalKind::ticket), "ticket");
  EXPECT_EQ(ticketCategoryName(TicketCategory::train), "train");
}

// Sets just the fields the tests vary; everything else keeps the JournalItem defaults, which the
// share text checks rely on.
JournalItem item(std::string id, JournalKind kind, int64_t at, bool deleted = false) {
  JournalItem i;
  i.localId = std::move(id);
  i.kind = kind;
  i.updatedAtMs = at;
  i.deleted = deleted;
  return i;
}

TEST(JournalModels, CopyAndViewEdits) {
  JournalItem t = item("t", JournalKind::ticket, 1);
  t.ticketDateMs = 5;
  // An unset date in the changes means "keep it", so removing a date needs a flag of its own. The
  // flag wins even when a new date is given with it.
  EXPECT_FALSE(t.copyWith({.ticketDateMs = 9, .clearTicketDate = true}).ticketDateMs);
  EXPECT_EQ(t.copyWith({.title = "x"}).ticketDateMs, 5);

  JournalViewState v;
  v.items = {item("a", JournalKind::note, 30), item("b", JournalKind::checklist, 20)};
  // upsertItem returns a new state and leaves v alone. The later calls depend on that: v still
  // holds two items when the deletion of "a" is expected to leave one.
  auto appended = v.upsertItem(item("c", JournalKind::checklist, 40));
  ASSERT_EQ(appended.items.size(), 3u);
  EXPECT_EQ(appended.items.back().localId, "c");                            // appended at the end
  // "c" at 40 comes before "b" at 20, so callers need not sort the stored items themselves.
  EXPECT_EQ(appended.itemsOfKind(JournalKind::checklist).front().localId, "c");  // but newest first by kind
  EXPECT_EQ(v.upsertItem(item("a", JournalKind::note, 50, true)).items.size(), 1u);
  EXPECT_EQ(v.upsertItem(item("zz", JournalKind::note, 50, true)).items.size(), 2u);  // deleting an unknown one
  JournalViewState withTombstone = v;
  // upsertItem does not store a deleted item, so the tombstone is pushed in directly to show that
  // itemsOfKind leaves it out too.
  withTombstone.items.push_back(item("d", JournalKind::note, 99, true));
  EXPECT_EQ(withTombstone.itemsOfKind(JournalKind::note).size(), 1u);

  // A name of spaces alone counts as empty. The parentheses around the braces keep the macro from
  // splitting its argument at the commas.
  EXPECT_TRUE((JournalProfile{"   ", "", 0, false}).isEmpty());
  EXPECT_FALSE((JournalProfile{"", "Main St 1", 0, false}).isEmpty());
}

TEST(JournalModels, ShareText) {
  EXPECT_EQ(item("n", JournalKind::note, 0).shareText(), "");
  // A ticket names its category even when it has nothing else; the date and attachment lines
  // appear only when there is something to show.
  EXPECT_EQ(item("t", JournalKind::ticket, 0).shareText(), "Category: other");

  JournalItem note = item("n", JournalKind::note, 0);
  note.title = "  Trip  ";
  note.body = "\n pack the tent \n";
  // Title and body are trimmed separately and joined by one blank line.
  EXPECT_EQ(note.shareText(), "Trip\n\npack the tent");

  JournalItem list = item("c", JournalKind::checklist, 0);
  list.checklistItems = {{"1", "milk", true}, {"2", "eggs", false}};
  EXPECT_EQ(list.shareText(), "\u2611 milk\n\u2610 eggs");

  JournalItem ferry = item("f", JournalKind::ticket, 0);
  ferry.title = "Split";
  ferry.ticketCategory = TicketCategory::ferry;
  ferry.ticketDateMs = 1767225600000;
  ferry.attachments = {JournalAttachment{.fileName = "boarding.pdf"}, JournalAttachment{.fileName = "seat.png"}};
  // The date is written in the machine's own time zone, so the expected text is built with the
  // same function; a fixed text would match in some zones only.
  EXPECT_EQ(ferry.shareText(), "Split\n\nCategory: ferry\nWhen: " + journalLocalDateTime(1767225600000) +
                                   "\nAttachments: boarding.pdf, seat.png");
}

}  // namespace
}  // namespace vantrel
