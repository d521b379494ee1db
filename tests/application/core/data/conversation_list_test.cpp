// The conversation list as shared records: a push replaces one record, a refresh keeps the
// records of unchanged conversations, and both name exactly what changed.
#include "application/core/data/conversation_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

using nlohmann::json;
using vantrel::ConversationList;
using vantrel::readConversationList;

namespace {

json element(const std::string& id, const std::string& preview, bool hidden = false) {
  return {{"id", id},         {"type", "direct"},           {"members", {"u_me", "u_" + id}},
          {"createdBy", "u_me"}, {"lastMessagePreview", preview}, {"hiddenFromChats", hidden}};
}

ConversationList listOf(std::vector<json> elements) {
  return readConversationList(std::move(elements), nullptr, "test").list;
}

std::vector<std::string> idsOf(const ConversationList& list) {
  std::vector<std::string> out;
  for (const auto& c : list) out.push_back(c.id);
  return out;
}

TEST(ConversationList, AReplacedEntrySharesEveryOtherRecordAndNamesItself) {
  const auto list = listOf({element("a", "1"), element("b", "1"), element("c", "1")});
  const auto next = list.withReplaced(1, {std::make_shared<const vantrel::Conversation>(
                                              vantrel::Conversation::fromJson(element("b", "2"))), 7});
  EXPECT_EQ(next[1].lastMessagePreview, "2");
  EXPECT_EQ(list[1].lastMessagePreview, "1") << "the earlier value is untouched";
  EXPECT_EQ(next.entries()[0].record, list.entries()[0].record);
  EXPECT_EQ(next.entries()[2].record, list.entries()[2].record);
  EXPECT_EQ(next.indexOf("c"), std::optional<std::size_t>(2));
  const auto changes = next.changesSince(&list);
  EXPECT_EQ(changes.changed, std::vector<std::string>{"b"});
  EXPECT_TRUE(changes.inserted.empty());
  EXPECT_TRUE(changes.removed.empty());
  EXPECT_TRUE(next.changesSince(&next).empty());
}

TEST(ConversationList, ARefreshKeepsUnchangedRecordsAndStoresOnlyWhatDiffers) {
  const auto before = listOf({element("a", "1"), element("b", "1"), element("c", "1")});
  struct Case {
    const char* what;
    std::vector<json> answer;
    std::vector<std::string> order, inserted, changed, removed, rows;
    bool orderChanged;
  } cases[] = {
      {"nothing changed", {element("a", "1"), element("b", "1"), element("c", "1")},
       {"a", "b", "c"}, {}, {}, {}, {}, false},
      {"a new message moves b to the top", {element("b", "2"), element("a", "1"), element("c", "1")},
       {"b", "a", "c"}, {}, {"b"}, {}, {"b"}, true},
      {"d is new, c is gone", {element("d", "1"), element("a", "1"), element("b", "1")},
       {"d", "a", "b"}, {"d"}, {}, {"c"}, {"d"}, true},
      {"a malformed element is left out", {element("a", "1"), json{{"id", "x"}}, element("b", "1"), element("c", "1")},
       {"a", "b", "c"}, {}, {}, {}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto update = readConversationList(c.answer, &before, "test");
    EXPECT_EQ(idsOf(update.list), c.order);
    EXPECT_EQ(update.changes.inserted, c.inserted);
    EXPECT_EQ(update.changes.changed, c.changed);
    EXPECT_EQ(update.changes.removed, c.removed);
    std::vector<std::string> rows;
    for (const auto& row : update.rows) rows.push_back(row->id);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(update.orderChanged, c.orderChanged);
    EXPECT_EQ(update.order, c.order);
    // Unchanged conversations keep their very records; the list's own change set is what a
    // reader of both lists finds.
    for (const auto& entry : update.list.entries()) {
      const bool changed = std::find(c.changed.begin(), c.changed.end(), entry.record->id) != c.changed.end() ||
                           std::find(c.inserted.begin(), c.inserted.end(), entry.record->id) != c.inserted.end();
      EXPECT_EQ(entry.record == before.find(entry.record->id), !changed) << entry.record->id;
    }
    const auto seen = update.list.changesSince(&before);
    EXPECT_EQ(seen.changed, c.changed);
    EXPECT_EQ(seen.inserted, c.inserted);
    EXPECT_EQ(seen.removed, c.removed);
  }
  // An unchanged answer is the very same list, so publishing it notifies nobody.
  EXPECT_TRUE(readConversationList({element("a", "1"), element("b", "1"), element("c", "1")}, &before, "test").list ==
              before);
  // With every row asked for (the stored rows may be out of step), all of them are handed back.
  EXPECT_EQ(readConversationList({element("a", "1"), element("b", "1")}, &before, "test", true).rows.size(), 2u);
}

// The stored row is the record's own form, not the server's element: after a restart the list
// read from the rows is what the server's answer reads as, so the first refresh changes nothing
// and writes no row.
TEST(ConversationList, AStoredRowIsTheSameConversationAsTheServersElement) {
  std::vector<json> answer;
  for (const char* id : {"a", "b", "c"}) {
    auto e = element(id, std::string("hello ") + id);
    e["lastMessageSticker"] = {{"packId", "p"}, {"file", "f.webp"}};  // checked, not kept
    e["someFieldOfALaterServer"] = {{"x", 1}};
    e["name"] = std::string(1000, 'n');  // cut when read, the same way from either form
    answer.push_back(e);
  }
  const auto first = readConversationList(answer, nullptr, "test");
  std::vector<json> stored;
  for (const auto& record : first.rows) stored.push_back(json::parse(vantrel::conversationRowText(*record)));
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_FALSE(stored[0].contains("someFieldOfALaterServer"));
  const auto restored = readConversationList(stored, nullptr, "test").list;
  const auto refresh = readConversationList(answer, &restored, "test");
  EXPECT_TRUE(refresh.list == restored) << "nothing to show or store differs";
  EXPECT_TRUE(refresh.rows.empty());
  EXPECT_FALSE(refresh.orderChanged);
  EXPECT_EQ(vantrel::conversationDigest(answer[1]), restored.entries()[1].digest);
  answer[1]["lastMessagePreview"] = "changed";
  EXPECT_EQ(readConversationList(answer, &restored, "test").changes.changed, std::vector<std::string>{"b"});
}

TEST(ConversationList, VisibleIsTheSameListUnlessOneIsHidden) {
  const auto all = listOf({element("a", "1"), element("b", "1", true), element("c", "1")});
  EXPECT_EQ(idsOf(all.visible()), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(all.visible().entries()[1].record, all.entries()[2].record);
  const auto shown = all.withReplaced(1, {std::make_shared<const vantrel::Conversation>(
                                              vantrel::Conversation::fromJson(element("b", "1"))), 0});
  EXPECT_TRUE(shown.visible() == shown) << "none is hidden any more";
  // Between two visible lists of separate lineage, a record shown anew counts as inserted.
  const auto before = all.visible();
  const auto changes = shown.visible().changesSince(&before);
  EXPECT_EQ(changes.inserted, std::vector<std::string>{"b"});
  EXPECT_TRUE(changes.changed.empty());
}

vantrel::ConversationList::Entry entryOf(const json& element) {
  return {std::make_shared<const vantrel::Conversation>(vantrel::Conversation::fromJson(element)), 0};
}

// Conversations going to the top one after another, more of them than the positions chain
// before it is flattened: the order and every id's position stay right, the change set names
// the moved row alone, and the rows around its old place keep their order.
TEST(ConversationList, RowsMovedFirstKeepEveryPositionAndNameOnlyThemselves) {
  std::vector<json> elements;
  for (int i = 0; i < 40; ++i) elements.push_back(element("c" + std::to_string(i), "1"));
  auto list = listOf(elements);
  std::vector<std::string> expected = idsOf(list);
  std::mt19937 random(7);
  for (int step = 0; step < 100; ++step) {
    SCOPED_TRACE(step);
    const std::size_t at = random() % list.size();
    const std::string id = expected[at];
    const auto next = list.withMovedToFront(at, entryOf(element(id, std::to_string(step))));
    expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
    expected.insert(expected.begin(), id);
    ASSERT_EQ(idsOf(next), expected);
    EXPECT_EQ(next[0].lastMessagePreview, std::to_string(step));
    for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(next.indexOf(expected[i]), std::optional(i));
    EXPECT_EQ(next.indexOf("missing"), std::nullopt);
    EXPECT_EQ(next.changesSince(&list).changed, std::vector<std::string>{id});
    EXPECT_TRUE(next.changesSince(&list).inserted.empty());
    EXPECT_EQ(next.movedToFrontSince(list), std::optional(at));
    EXPECT_FALSE(next.sameOrderSince(list) && at > 0);
    list = next;
  }
  // A replaced record keeps the order; a refresh that reordered does not claim to.
  const auto replaced = list.withReplaced(3, entryOf(element(expected[3], "x")));
  EXPECT_TRUE(replaced.sameOrderSince(list));
  EXPECT_EQ(replaced.movedToFrontSince(list), std::nullopt);
  std::vector<json> reversed;
  for (auto it = expected.rbegin(); it != expected.rend(); ++it) reversed.push_back(element(*it, "1"));
  const auto refreshed = readConversationList(reversed, &list, "test").list;
  EXPECT_FALSE(refreshed.sameOrderSince(list));
  EXPECT_EQ(refreshed.indexOf(expected.back()), std::optional<std::size_t>(0));
}

// A push that landed while the refresh's answer was read: the answer, read against the list
// before the push, is told against the list after it. What the push already shows keeps the
// pushed record (an answer that matches it is that very list, so nothing is published), what
// differs takes the answer's and is stored, since the stored row is the push's.
TEST(ConversationList, AnAnswerReadBeforeAPushIsToldAgainstTheListAfterIt) {
  const auto before = listOf({element("a", "1"), element("b", "1"), element("c", "1")});
  auto pushed = [](const json& element) {
    return ConversationList::Entry{std::make_shared<const vantrel::Conversation>(vantrel::Conversation::fromJson(element)),
                                   vantrel::conversationDigest(element)};
  };
  // A new message in b, the list answered before its push came.
  const auto read = readConversationList({element("b", "2"), element("a", "1"), element("c", "1")}, &before, "test");
  struct Case {
    const char* what;
    ConversationList current;
    bool same;  // the answer is the current list itself
    std::vector<std::string> changed, rows;
    bool orderChanged;
  } cases[] = {
      {"the push shows what the answer says", before.withMovedToFront(1, pushed(element("b", "2"))), true, {}, {"b"}, true},
      {"the push is older than the answer", before.withReplaced(1, pushed(element("b", "1.5"))), false, {"b"}, {"b"}, true},
      {"the push changed a conversation the answer has as before",
       before.withMovedToFront(1, pushed(element("b", "2"))).withReplaced(2, pushed(element("c", "2"))), false, {"c"},
       {"b", "c"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto update = vantrel::rebasedConversationList(read, c.current);
    EXPECT_EQ(idsOf(update.list), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(update.list == c.current, c.same);
    EXPECT_EQ(update.changes.changed, c.changed);
    EXPECT_TRUE(update.changes.inserted.empty());
    EXPECT_TRUE(update.changes.removed.empty());
    EXPECT_EQ(update.list.changesSince(&c.current).changed, c.changed) << "the list's own change set";
    std::vector<std::string> rows;
    for (const auto& row : update.rows) rows.push_back(row->id);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(update.orderChanged, c.orderChanged);
    for (const auto& entry : update.list.entries()) {
      const bool changed = std::find(c.changed.begin(), c.changed.end(), entry.record->id) != c.changed.end();
      EXPECT_EQ(entry.record == c.current.find(entry.record->id), !changed) << entry.record->id;
    }
    EXPECT_EQ(update.list.find("b")->lastMessagePreview, "2");
    EXPECT_EQ(update.list.find("c")->lastMessagePreview, "1");
  }
}

}  // namespace

namespace {

// A list of many chunks edited at random, against a plain vector of the same ids: every push
// gives the right order, positions and records, and the lists it was made from stay as they were.
// Each id is found at the first place it holds, ids a byte apart are told apart, and an id the
// list lacks (a prefix or an extension of one it has) is not found, in a list of thousands.
TEST(ConversationList, TheIndexFindsEachIdWhereItFirstComes) {
  EXPECT_EQ(ConversationList().indexOf("a"), std::nullopt);
  std::vector<ConversationList::Entry> entries;
  std::vector<std::string> ids;
  for (int i = 0; i < 2000; ++i) ids.push_back("c" + std::to_string(i));
  ids.push_back("c1 ");
  ids.push_back(std::string(70, 'x'));
  ids.push_back(std::string(69, 'x') + "y");
  for (const auto& id : ids) entries.push_back(entryOf(element(id, "0")));
  entries.push_back(entryOf(element("c5", "again")));
  const ConversationList list(std::move(entries));
  for (std::size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(list.indexOf(ids[i]), std::optional(i)) << ids[i];
  EXPECT_EQ(list.indexOf("c5"), std::optional<std::size_t>(5));
  for (const char* missing : {"c", "c20000", "c1  ", "C1", ""}) EXPECT_EQ(list.indexOf(missing), std::nullopt) << missing;
  EXPECT_EQ(list.indexOf(std::string(71, 'x')), std::nullopt);
}

TEST(ConversationList, AListOfManyChunksEditedAtRandomMatchesAPlainVector) {
  std::vector<json> elements;
  for (int i = 0; i < 300; ++i) elements.push_back(element("c" + std::to_string(i), "0"));
  const auto first = listOf(elements);
  auto list = first;
  std::vector<std::pair<std::string, std::string>> model;  // id, preview
  for (const auto& c : first) model.emplace_back(c.id, "0");
  std::mt19937 random(11);
  for (int step = 1; step <= 3000; ++step) {
    const std::size_t at = random() % list.size();
    const std::string id = model[at].first, preview = std::to_string(step);
    if (random() % 3 == 0) {
      list = list.withReplaced(at, entryOf(element(id, preview)));
      model[at].second = preview;
    } else {
      list = list.withMovedToFront(at, entryOf(element(id, preview)));
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
      model.insert(model.begin(), {id, preview});
    }
    if (step % 250 != 0) continue;
    SCOPED_TRACE(step);
    ASSERT_EQ(list.size(), model.size());
    std::size_t i = 0;
    for (const auto& c : list) {
      ASSERT_EQ(c.id, model[i].first) << i;
      ASSERT_EQ(c.lastMessagePreview, model[i].second) << i;
      ASSERT_EQ(list[i].id, model[i].first);
      ASSERT_EQ(list.indexOf(model[i].first), std::optional(i));
      ++i;
    }
    EXPECT_EQ(list.end() - list.begin(), static_cast<std::ptrdiff_t>(model.size()));
    EXPECT_EQ((list.begin() + 137)->id, model[137].first);
    EXPECT_EQ((list.end() - 1)->id, model.back().first);
  }
  for (std::size_t i = 0; i < first.size(); ++i) {
    ASSERT_EQ(first[i].id, "c" + std::to_string(i));
    ASSERT_EQ(first[i].lastMessagePreview, "0");
  }
}

// An answer asked for before pushes came, read after them: a conversation pushed since keeps the
// pushed record (the answer may say what it was before) and, pushed to the top, stays there; the
// rows to store hold what is listed, never the answer's older record.
TEST(ConversationList, AnAnswerAskedForBeforeAPushKeepsThePushedRecord) {
  const auto before = listOf({element("a", "1"), element("b", "1"), element("c", "1"), element("d", "1")});
  auto pushed = [](const json& element) {
    return ConversationList::Entry{std::make_shared<const vantrel::Conversation>(vantrel::Conversation::fromJson(element)),
                                   vantrel::conversationDigest(element)};
  };
  // The server answered with b's first new message; c then got two more, pushed to the top.
  const auto read = readConversationList({element("b", "2"), element("a", "1"), element("c", "1"), element("d", "2")},
                                         &before, "test");
  const auto current = before.withMovedToFront(1, pushed(element("b", "2")))
                           .withMovedToFront(2, pushed(element("c", "3")));
  struct Case {
    const char* what;
    std::unordered_set<std::string> pushed;
    std::vector<std::string> order, changed;
    std::string c;
  } cases[] = {
      {"without pushes named, the answer wins", {}, {"b", "a", "c", "d"}, {"c", "d"}, "1"},
      {"c pushed since the answer was asked for", {"c"}, {"c", "b", "a", "d"}, {"d"}, "3"},
      {"b and c pushed since", {"b", "c"}, {"c", "b", "a", "d"}, {"d"}, "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto update = vantrel::rebasedConversationList(read, current, c.pushed);
    EXPECT_EQ(idsOf(update.list), c.order);
    auto changed = update.changes.changed;
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(update.list.find("c")->lastMessagePreview, c.c);
    EXPECT_EQ(update.list.find("d")->lastMessagePreview, "2");
    for (const auto& row : update.rows)
      EXPECT_EQ(row->lastMessagePreview, update.list.find(row->id)->lastMessagePreview) << row->id;
  }
}

// Read by text, an answer parses only the elements whose text the answer before did not have; the
// list, its change set and the rows to store are what parsing every element gives.
class CountingListReader : public vantrel::ConversationListReader {
 public:
  using ConversationListReader::ConversationListReader;
  int parses = 0;
  void parsed(json&& element, std::string_view text) override {
    ++parses;
    ConversationListReader::parsed(std::move(element), text);
  }
};

vantrel::ConversationListUpdate readAnswerText(const std::vector<json>& elements, const ConversationList* previous,
                                               std::shared_ptr<const vantrel::ConversationAnswerTexts> texts, int* parses) {
  std::string text = json{{"conversations", elements}}.dump();
  CountingListReader reader(previous, "test", false, std::move(texts));
  EXPECT_EQ(platform::json::readListElements(text, "conversations", reader), platform::json::ListOutcome::ok);
  *parses = reader.parses;
  return std::move(reader).finish();
}

TEST(ConversationList, AnAnswerReadByTextParsesOnlyWhatChanged) {
  int parses = 0;
  const auto first = readAnswerText({element("a", "1"), element("b", "1"), element("c", "1")}, nullptr, nullptr, &parses);
  EXPECT_EQ(parses, 3);
  ASSERT_TRUE(first.texts);
  EXPECT_EQ(first.texts->size(), 3u);

  const std::vector<json> answer = {element("b", "2"), element("d", "1"), element("a", "1"), element("c", "1")};
  const auto second = readAnswerText(answer, &first.list, first.texts, &parses);
  EXPECT_EQ(parses, 2) << "only b and d are new texts";
  const auto parsedAll = readConversationList(answer, &first.list, "test");
  EXPECT_EQ(idsOf(second.list), idsOf(parsedAll.list));
  EXPECT_EQ(second.changes.changed, parsedAll.changes.changed);
  EXPECT_EQ(second.changes.inserted, parsedAll.changes.inserted);
  EXPECT_EQ(second.order, parsedAll.order);
  EXPECT_EQ(second.orderChanged, parsedAll.orderChanged);
  std::vector<std::string> rows;
  for (const auto& row : second.rows) rows.push_back(row->id);
  EXPECT_EQ(rows, (std::vector<std::string>{"b", "d"}));
  EXPECT_EQ(second.list.find("a"), first.list.find("a"));
  EXPECT_EQ(second.list.find("c"), first.list.find("c"));

  // The same answer again: nothing parsed, the very same list.
  const auto third = readAnswerText(answer, &second.list, second.texts, &parses);
  EXPECT_EQ(parses, 0);
  EXPECT_TRUE(third.list == second.list);
  EXPECT_TRUE(third.rows.empty());

  // A push replaced c since: the answer's unchanged text of c still says what the server holds,
  // so the listed record goes back to it and is stored; a push the answer agrees with stays.
  const auto pushedC = std::make_shared<const vantrel::Conversation>(vantrel::Conversation::fromJson(element("c", "pushed")));
  const auto pushedA = std::make_shared<const vantrel::Conversation>(vantrel::Conversation::fromJson(element("a", "1")));
  auto pushed = second.list.withReplaced(*second.list.indexOf("c"), {pushedC, ConversationList::kDigestOfRecord});
  pushed = pushed.withReplaced(*pushed.indexOf("a"), {pushedA, ConversationList::kDigestOfRecord});
  const auto fourth = readAnswerText(answer, &pushed, second.texts, &parses);
  EXPECT_EQ(parses, 0);
  EXPECT_EQ(fourth.list.find("c")->lastMessagePreview, "1");
  EXPECT_EQ(fourth.list.find("a"), pushedA);
  rows.clear();
  for (const auto& row : fourth.rows) rows.push_back(row->id);
  EXPECT_EQ(rows, std::vector<std::string>{"c"});
  EXPECT_EQ(fourth.changes.changed, std::vector<std::string>{"c"});
}


// The table of an answer's texts: thousands of entries (it grows as they come), a text added
// again keeps the later entry, and texts one byte apart anywhere (each of the hash's lanes, its
// tail, any length) are told apart.
TEST(ConversationList, AnswerTextsFindEveryTextAddedAndTellTextsOneByteApart) {
  using Texts = vantrel::ConversationAnswerTexts;
  Texts texts;
  std::vector<std::string> added;
  for (int i = 0; i < 3000; ++i) added.push_back("{\"id\":\"c_" + std::to_string(i) + "\",\"name\":\"n\"}");
  std::vector<vantrel::ConversationRecord> records;
  for (std::size_t i = 0; i < added.size(); ++i) {
    records.push_back(std::make_shared<const vantrel::Conversation>());
    texts.add(Texts::keyOf(added[i]), {records.back(), i + 1});
  }
  const auto later = std::make_shared<const vantrel::Conversation>();
  texts.add(Texts::keyOf(added[7]), {later, 99});
  EXPECT_EQ(texts.size(), added.size());
  for (std::size_t i = 0; i < added.size(); ++i) {
    const auto* found = texts.find(Texts::keyOf(added[i]));
    ASSERT_NE(found, nullptr) << i;
    EXPECT_EQ(found->record, i == 7 ? later : records[i]) << i;
  }
  EXPECT_EQ(texts.find(Texts::keyOf("{\"id\":\"c_3000\",\"name\":\"n\"}")), nullptr);
  EXPECT_EQ(Texts().find(Texts::keyOf("")), nullptr);

  std::set<std::uint64_t> hashes;
  std::size_t made = 0;
  for (std::size_t length = 0; length <= 70; ++length) {
    const std::string base(length, 'x');
    hashes.insert(Texts::keyOf(base).hash);
    ++made;
    for (std::size_t at = 0; at < length; ++at) {
      std::string flipped = base;
      flipped[at] = 'y';
      hashes.insert(Texts::keyOf(flipped).hash);
      ++made;
    }
  }
  EXPECT_EQ(hashes.size(), made);
}

}  // namespace
