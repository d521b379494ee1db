// The shared message list: edits that share untouched entries, the sorted position of a new
// message, and the change set of a merge.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "application/core/chat/chat_e2e_merge.h"
#include "application/core/chat/message_list.h"

using namespace std::chrono_literals;
using vantrel::Message;
using vantrel::MessageList;
using vantrel::MessagePtr;
using vantrel::Timestamp;

namespace {

const Timestamp kT0 = Timestamp(std::chrono::seconds(1767225600));

MessagePtr msg(std::string id, Timestamp at, std::string sender = "u1") {
  Message m;
  m.id = std::move(id);
  m.conversationId = "c1";
  m.senderId = std::move(sender);
  m.type = "text";
  m.text = "hi";
  m.createdAt = at;
  return std::make_shared<const Message>(std::move(m));
}

std::vector<std::string> ids(const MessageList& list) {
  std::vector<std::string> out;
  for (const auto& m : list) out.push_back(m.id);
  return out;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(MessageList, EditsMatchAPlainVectorAndLeaveOtherCopiesAlone) {
  std::mt19937 rng(7);
  std::vector<MessagePtr> reference;
  MessageList list;
  for (int step = 0; step < 3000; ++step) {
    const std::size_t n = reference.size();
    const int op = n < 10 ? 0 : static_cast<int>(rng() % 4);
    const MessageList before = list;
    const std::vector<MessagePtr> beforeRef = reference;
    auto p = msg("m" + std::to_string(step), kT0);
    const std::size_t i = n == 0 ? 0 : rng() % n;
    if (op == 0) {
      reference.insert(reference.begin() + static_cast<std::ptrdiff_t>(i), p);
      list.insert(i, p);
    } else if (op == 1) {
      reference[i] = p;
      list.replace(i, p);
    } else if (op == 2) {
      reference.erase(reference.begin() + static_cast<std::ptrdiff_t>(i));
      list.erase(i);
    } else {
      reference.push_back(p);
      list.append({p});
    }
    ASSERT_EQ(list.size(), reference.size());
    ASSERT_EQ(before.size(), beforeRef.size());
    for (std::size_t k = 0; k < reference.size(); k += 37) ASSERT_EQ(list.pointer(k), reference[k]) << step;
    for (std::size_t k = 0; k < beforeRef.size(); k += 37) ASSERT_EQ(before.pointer(k), beforeRef[k]) << step;
  }
  EXPECT_EQ(list.pointers(), reference);
  std::size_t k = 0;
  for (auto it = list.begin(); it != list.end(); ++it, ++k) ASSERT_EQ(it.index(), k);
  EXPECT_THROW(list.at(list.size()), std::out_of_range);
}

TEST(MessageList, ReplacingOneEntryKeepsEveryOtherPointer) {
  std::vector<MessagePtr> all;
  for (int i = 0; i < 500; ++i) all.push_back(msg("m" + std::to_string(i), kT0 - std::chrono::seconds(i)));
  const MessageList before = MessageList::fromPointers(all);
  MessageList after = before;
  after.replace(321, msg("m321", kT0));
  const auto changes = vantrel::diffMessageLists(before, after);
  EXPECT_EQ(changes.changed, std::vector<std::string>{"m321"});
  EXPECT_TRUE(changes.added.empty());
  EXPECT_TRUE(changes.removed.empty());
  EXPECT_EQ(before.pointer(321), all[321]);
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i != 321) {
      ASSERT_EQ(after.pointer(i), all[i]);
    }
  }
}

TEST(MessageList, SortedInsertAgreesWithAStableSortAlsoForEqualTimes) {
  // Times from a handful of values so many entries tie; ids include temp ids and send keys.
  std::mt19937 rng(11);
  MessageList list;
  std::vector<Message> reference;
  for (int i = 0; i < 400; ++i) {
    const auto at = kT0 + std::chrono::seconds(rng() % 5);
    Message m = *msg(i % 3 == 0 ? "temp_" + std::to_string(rng() % 50) : "m" + std::to_string(rng() % 50), at);
    if (i % 7 == 0) m.clientSendId = "temp_" + std::to_string(rng() % 50);
    reference.push_back(m);
    vantrel::sortNewestFirst(reference);
    list.insert(vantrel::sortedInsertIndex(list, m), std::make_shared<const Message>(m));
  }
  std::vector<std::string> expected;
  for (const auto& m : reference) expected.push_back(m.id + (m.clientSendId ? *m.clientSendId : ""));
  std::vector<std::string> got;
  for (const auto& m : list) got.push_back(m.id + (m.clientSendId ? *m.clientSendId : ""));
  EXPECT_EQ(got, expected);
}

TEST(MessageList, SortedInsertPutsANewMessageAfterItsEqualsAndBeforeOlderOnes) {
  const MessageList list =
      MessageList::fromPointers({msg("m_c", kT0 + 1s), msg("m_b", kT0), msg("m_a", kT0), msg("m_0", kT0 - 1s)});
  struct Case {
    MessagePtr m;
    std::size_t at;
  } cases[] = {
      {msg("m_d", kT0 + 2s), 0},
      {msg("m_bb", kT0), 1},   // equal time, a key above m_b
      {msg("m_b", kT0), 2},    // the same key and time: after the existing one
      {msg("m_aa", kT0), 2},
      {msg("m_", kT0), 3},
      {msg("m_x", kT0 - 2s), 4},
  };
  for (const auto& c : cases) EXPECT_EQ(vantrel::sortedInsertIndex(list, *c.m), c.at) << c.m->id;
}

TEST(MessageList, MergeNamesWhatItAddsReplacesAndDrops) {
  Message bubble = *msg("temp_9", kT0 + 9s, "me");
  bubble.pending = true;
  const auto pending = std::make_shared<const Message>(bubble);
  const MessageList current = MessageList::fromPointers(
      {pending, msg("m5", kT0 + 5s), msg("m4", kT0 + 4s), msg("m3", kT0 + 3s), msg("m1", kT0 + 1s)});
  Message edited = *msg("m4", kT0 + 4s);
  edited.text = "edited";
  Message echo = *pending;  // a server page that still lists the unconfirmed bubble
  echo.text = "from the page";
  const std::vector<Message> page = {*msg("m6", kT0 + 6s), edited, echo, *msg("m0", kT0)};
  const auto merged = vantrel::mergeIntoList(page, current, kT0 + 2s);  // cleared up to +2 s

  EXPECT_EQ(ids(merged.list), (std::vector<std::string>{"temp_9", "m6", "m5", "m4", "m3"}));
  EXPECT_EQ(merged.changes.added, std::vector<std::string>{"m6"});
  EXPECT_EQ(merged.changes.changed, std::vector<std::string>{"m4"});
  EXPECT_EQ(merged.changes.removed, std::vector<std::string>{"m1"});  // m0 was never listed
  EXPECT_EQ(merged.list[3].text, "edited");
  // Untouched entries, and the unsettled bubble the page cannot overwrite, keep their pointers.
  EXPECT_EQ(merged.list.pointer(0), current.pointer(0));
  EXPECT_EQ(merged.list.pointer(2), current.pointer(1));
  EXPECT_EQ(merged.list.pointer(4), current.pointer(3));
  EXPECT_EQ(sorted(vantrel::diffMessageLists(current, merged.list).changed), std::vector<std::string>{"m4"});
}

}  // namespace
