// A journal item as the server sends it and its opened content: what reads, and every field of
// the wrong type or shape that makes only that item unreadable.
#include "application/models/journal/journal_item_wire.h"

#include <gtest/gtest.h>

#include "application/models/common/parse_error.h"

namespace vantrel {
namespace {

using nlohmann::json;

TEST(JournalItemWire, AServerItemReadsItsEnvelope) {
  // The sample carries a seq, but the item read from it is not checked for one; the cursor's
  // number is taken from the raw element by journalServerSeqOf, in the next test.
  const auto live = JournalServerItem::fromJson(json::parse(
      R"({"id":"j1","clientId":"a","kind":"checklist","ciphertext":"c","nonce":"n","updatedAtMs":5,"seq":3})"));
  EXPECT_EQ(live.clientId, "a");
  EXPECT_EQ(live.serverId, "j1");
  EXPECT_EQ(live.kind, JournalKind::checklist);
  EXPECT_EQ(live.updatedAtMs, 5);
  EXPECT_FALSE(live.deleted);
  EXPECT_EQ(live.ciphertext, "c");
  EXPECT_EQ(live.nonce, "n");

  // A tombstone has no kind, ciphertext or nonce and still reads, while a live item without
  // ciphertext is refused below. The deleted flag therefore decides whether the sealed fields are
  // required.
  const auto tombstone = JournalServerItem::fromJson(json::parse(R"({"clientId":"a","id":7,"deleted":true})"));
  EXPECT_TRUE(tombstone.deleted);
  EXPECT_EQ(tombstone.serverId, std::nullopt) << "an id that is no text is not kept";
  EXPECT_EQ(tombstone.ciphertext, "");
  // An unknown kind, or null, becomes a note instead of losing the item. Only a kind of another
  // type, such as 7 in the next test, makes it unreadable.
  for (const char* kind : {R"("poem")", "null"}) {
    const auto text = std::string(R"({"clientId":"a","ciphertext":"c","nonce":"n","kind":)") + kind + "}";
    EXPECT_EQ(JournalServerItem::fromJson(json::parse(text)).kind, JournalKind::note) << kind;
  }
}

TEST(JournalItemWire, AServerItemWithAFieldOfTheWrongTypeDoesNotRead) {
  // A complete live item that reads. Each object case below changes one field of it, so a throw
  // can only come from that field.
  const json good = json::parse(R"({"clientId":"a","kind":"note","ciphertext":"c","nonce":"n","updatedAtMs":5,"seq":3})");
  struct Case {
    const char* name;
    json element;
  };
  // Works on a copy, so the cases do not affect each other and good stays valid for the seq checks
  // at the end.
  const auto with = [&](const char* key, json value) {
    json e = good;
    e[key] = std::move(value);
    return e;
  };
  const auto without = [&](const char* key) {
    json e = good;
    e.erase(key);
    return e;
  };
  // The last case is one byte over the cap, the shortest ciphertext that has to be refused for its
  // length.
  const Case cases[] = {
      {"not an object", json(5)},
      {"a list", json::array({good})},
      {"no client id", without("clientId")},
      {"an empty client id", with("clientId", "")},
      {"a client id that is a number", with("clientId", 12)},
      {"a kind that is a number", with("kind", 7)},
      {"a time that is text", with("updatedAtMs", "yesterday")},
      {"a time that is not whole", with("updatedAtMs", 1.5)},
      {"a seq that is text", with("seq", "3")},
      {"a deleted flag that is text", with("deleted", "yes")},
      {"no ciphertext", without("ciphertext")},
      {"a nonce that is a number", with("nonce", 1)},
      {"a ciphertext longer than any item", with("ciphertext", std::string(kJournalMaxSealedTextBytes + 1, 'A'))},
  };
  // The exception has to be ParseError itself: a type_error let through from the JSON library
  // would fail the case.
  for (const auto& c : cases) EXPECT_THROW(JournalServerItem::fromJson(c.element), ParseError) << c.name;

  // Its seq still moves the cursor when it is a whole number.
  EXPECT_EQ(journalServerSeqOf(with("kind", 7)), 3);
  // journalServerSeqOf takes the raw element and answers with no value instead of throwing, even
  // for a bare number. 1.5 is not rounded to a seq.
  for (const json& e : {with("seq", "3"), with("seq", 1.5), without("seq"), json(3)}) EXPECT_EQ(journalServerSeqOf(e), std::nullopt);
}

TEST(JournalItemWire, ContentReadsWhatAnEditorWrote) {
  // The list mixes a full entry, one without an id and a bare 4. Reading keeps all three as JSON
  // text; journalChecklistFromJson is what later gives ids and drops non-objects.
  const auto c = JournalItemContent::fromText(
      R"({"title":"Trip","body":"tent","checklistItems":[{"id":"1","text":"map","checked":true},{"text":"legacy"},4],)"
      R"("ticketCategory":"ferry","ticketDateMs":"1767225600000"})");
  EXPECT_EQ(c.title, "Trip");
  EXPECT_EQ(c.body, "tent");
  EXPECT_EQ(json::parse(c.checklistJson).size(), 3u) << "the list is kept as sent";
  EXPECT_EQ(c.ticketCategory, "ferry");
  // The date was sent as text of digits and comes out as a number.
  EXPECT_EQ(c.ticketDateMs, 1767225600000);

  // A missing field and a null one give the same defaults. The empty checklist is the text "[]"
  // and not "", so it can still be parsed as JSON.
  for (const char* text : {"{}", R"({"title":null,"body":null,"checklistItems":null,"ticketCategory":null})"}) {
    const auto blank = JournalItemContent::fromText(text);
    EXPECT_EQ(blank.title, "") << text;
    EXPECT_EQ(blank.checklistJson, "[]") << text;
    EXPECT_EQ(blank.ticketCategory, "other") << text;
    EXPECT_EQ(blank.ticketDateMs, std::nullopt) << text;
  }
}

TEST(JournalItemWire, ContentOfTheWrongShapeDoesNotRead) {
  // The brackets balance, so this is well-formed JSON and is refused for its depth or shape, not
  // its syntax.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  // Entries short enough each, but more than an item holds together.
  std::string many = R"({"text":"x"})";
  while (many.size() <= kJournalMaxContentBytes) many += R"(,{"text":"x"})";
  // The first case fails as JSON and the next two because the top level is no object. The title
  // and body cases are one byte over their own caps, while the last one has only tiny entries: the
  // loop above adds 13 bytes a pass until their total exceeds the content cap.
  const std::string cases[] = {
      "not JSON",
      "[1]",
      R"("a text")",
      R"({"title":42})",
      R"({"body":["x"]})",
      R"({"ticketCategory":1})",
      R"({"checklistItems":"milk"})",
      R"({"checklistItems":[{"text":3}]})",
      R"({"checklistItems":[{"text":"a","checked":"yes"}]})",
      R"({"checklistItems":)" + deep + "}",
      R"({"title":")" + std::string(kJournalMaxTitleBytes + 1, 't') + R"("})",
      R"({"body":")" + std::string(kJournalMaxBodyBytes + 1, 'b') + R"("})",
      R"({"checklistItems":[)" + many + "]}",
  };
  // Some cases are as long as the caps, so a failure prints only their first 60 bytes.
  for (const auto& text : cases) EXPECT_THROW(JournalItemContent::fromText(text), ParseError) << text.substr(0, 60);

  // At the caps it reads.
  const auto full = JournalItemContent::fromText(R"({"title":")" + std::string(kJournalMaxTitleBytes, 't') + R"(","body":")" +
                                                 std::string(kJournalMaxBodyBytes, 'b') + R"("})");
  // Title and body are both at their caps in one item, so the cap on the whole content has to
  // leave room for the two together.
  EXPECT_EQ(full.body.size(), kJournalMaxBodyBytes);
}

}  // namespace
}  // namespace vantrel
