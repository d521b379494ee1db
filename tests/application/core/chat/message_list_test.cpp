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
    } else if (step % 5 != 0) {
      reference.push_back(p);
      list.append({p});
    } else {
      // A page at the end, over more than one chunk.
      std::vector<MessagePtr> page{p};
      for (std::size_t k = 1, count = rng() % 150; k < count; ++k) page.push_back(msg(p->id + "p" + std::to_string(k), kT0));
      reference.insert(reference.end(), page.begin(), page.end());
      list.append(page);
    }
    ASSERT_EQ(list.size(), reference.size());
    ASSERT_EQ(before.size(), beforeRef.size());
    for (std::size_t k = 0; k < reference.size(); k += 37) ASSERT_EQ(list.pointer(k), reference[k]) << step;
    for (std::size_t k = 0; k < beforeRef.size(); k += 37) ASSERT_EQ(before.pointer(k), beforeRef[k]) << step;
    // Lookups skip chunks by their id filters, which every edit keeps: none may hide an entry, in
    // the edited copy or in the one it was copied from.
    if (step % 50 == 0) {
      for (std::size_t k = 0; k < reference.size(); k += 11) ASSERT_EQ(list.indexOf(reference[k]->id), k) << step;
      for (std::size_t k = 0; k < beforeRef.size(); k += 11) ASSERT_EQ(before.indexOf(beforeRef[k]->id), k) << step;
      if (op == 1 && beforeRef[i] != p) {
        ASSERT_EQ(list.indexOf(beforeRef[i]->id), std::nullopt) << step;
      }
    }
  }
  EXPECT_EQ(list.pointers(), reference);
  // Lookups skip chunks by their id filter, which must never hide an entry.
  for (std::size_t k = 0; k < reference.size(); k += 7) {
    const auto first = std::find_if(reference.begin(), reference.end(), [&](const MessagePtr& m) { return m->id == reference[k]->id; });
    ASSERT_EQ(list.indexOf(reference[k]->id), static_cast<std::size_t>(first - reference.begin()));
  }
  EXPECT_EQ(list.indexOf("m-none"), std::nullopt);
  // A list put together from another's chunks finds what they hold.
  MessageList shared;
  for (std::size_t c = 0; c < list.chunkCount(); c += 2) shared.appendChunkOf(list, c);
  for (std::size_t c = 0, at = 0; c < list.chunkCount(); c += 2)
    for (const auto& m : list.chunk(c)) ASSERT_EQ(shared.indexOf(m->id), at++);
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

TEST(MessageList, ChunkSummariesAgreeWithTheirEntries) {
  // Receipts from a few users on messages of a few senders; whole chunks skip a receipt only
  // when each of the sender's messages there already has it.
  std::mt19937 rng(5);
  const std::vector<std::string> users = {"u1", "u2", "u3"};
  std::vector<MessagePtr> all;
  for (int i = 0; i < 700; ++i) {
    Message m = *msg("m" + std::to_string(i), kT0 - std::chrono::seconds(i), users[rng() % 2]);
    for (const auto& u : users) {
      if (rng() % 8 != 0) m.readBy.push_back({u, kT0});
      if (rng() % 3 != 0) m.deliveredTo.push_back({u, kT0});
    }
    if (i == 300) m.createdAt = kT0;  // out of order
    if (i % 150 == 7) {  // a few bubbles still on their way
      m.id = "temp_" + std::to_string(1000 + i);
      m.pending = true;
    }
    if (i % 200 == 11 || i % 200 == 12) {  // live shares, and one that ended
      m.location = vantrel::LocationInfo{};
      m.location->isLive = i % 200 == 11;
    }
    all.push_back(std::make_shared<const Message>(std::move(m)));
  }
  const MessageList list = MessageList::fromPointers(all);
  std::vector<Message> plain;
  for (const auto& p : all) plain.push_back(*p);
  for (const auto& sender : users) {
    Message confirmed = *msg("s1", kT0, sender);
    EXPECT_EQ(vantrel::findPendingTempIndexForConfirmed(list, sender, confirmed),
              vantrel::findPendingTempIndexForConfirmed(plain, sender, confirmed));
    for (int i : {7, 457}) {
      confirmed.clientSendId = "temp_" + std::to_string(1000 + i);
      EXPECT_EQ(vantrel::findPendingTempIndexForConfirmed(list, sender, confirmed),
                vantrel::findPendingTempIndexForConfirmed(plain, sender, confirmed));
    }
  }
  ASSERT_GT(list.chunkCount(), 5u);
  for (std::size_t c = 0; c < list.chunkCount(); ++c) {
    const auto& s = list.summary(c);
    const auto entries = list.chunk(c);
    for (auto field : {&Message::readBy, &Message::deliveredTo})
      for (const auto& sender : users)
        for (const auto& user : users) {
          const bool all = std::all_of(entries.begin(), entries.end(), [&](const MessagePtr& m) {
            return m->senderId != sender || std::any_of((*m.*field).begin(), (*m.*field).end(),
                                                        [&](const vantrel::Receipt& r) { return r.userId == user; });
          });
          ASSERT_EQ(s.allHaveReceipt(field, sender, user), all) << c << sender << user;
        }
    const bool inOrder = std::is_sorted(entries.begin(), entries.end(), [](const MessagePtr& a, const MessagePtr& b) {
      return vantrel::compareMessagesNewestFirst(*a, *b) < 0;
    });
    EXPECT_EQ(s.sorted, inOrder) << c;
    EXPECT_EQ(s.oldest, entries.back()->createdAt) << c;
    EXPECT_EQ(s.holdsPending, std::any_of(entries.begin(), entries.end(), [](const MessagePtr& m) { return m->pending; }));
    EXPECT_EQ(s.holdsLiveLocation, std::any_of(entries.begin(), entries.end(), [](const MessagePtr& m) {
                return m->location && m->location->isLive;
              }));
  }
}

TEST(MessageList, MergeOverManyChunksAgreesWithAStableSortAndSharesUntouchedEntries) {
  // Pages landing at the newest end, inside and between chunks, over ties and a cleared prefix;
  // the result must be what a stable sort of the kept entries followed by the page gives.
  std::mt19937 rng(3);
  for (int round = 0; round < 60; ++round) {
    std::vector<MessagePtr> all;
    const int n = 100 + static_cast<int>(rng() % 600);
    for (int i = 0; i < n; ++i) all.push_back(msg("m" + std::to_string(i), kT0 - std::chrono::seconds(i / 3)));
    std::stable_sort(all.begin(), all.end(), [](const MessagePtr& a, const MessagePtr& b) {
      return vantrel::compareMessagesNewestFirst(*a, *b) < 0;
    });
    if (round % 10 == 9) std::swap(all[5], all[n - 5]);  // a list out of order
    const MessageList current = MessageList::fromPointers(all);
    std::vector<Message> page;
    const int from = static_cast<int>(rng() % static_cast<unsigned>(n + 40)) - 40;
    for (int i = from; i < from + 1 + static_cast<int>(rng() % 60); ++i) {
      Message m = *msg("m" + std::to_string(i), kT0 - std::chrono::seconds(i / 3));
      m.text = "from the page";
      page.push_back(std::move(m));
    }
    if (round % 3 == 0) {  // a new message in the middle of a chunk the page does not otherwise touch
      page.push_back(*msg("x" + std::to_string(round), kT0 - std::chrono::seconds(n / 6)));
      page.back().text = "from the page";
    }
    std::optional<Timestamp> cleared;
    if (round % 4 == 3) cleared = kT0 - std::chrono::seconds(n / 3 - 10);

    std::vector<MessagePtr> expected;
    auto visible = [&](const Message& m) { return !cleared || m.createdAt > *cleared; };
    for (const auto& p : all) {
      const bool inPage = std::any_of(page.begin(), page.end(), [&](const Message& m) { return m.id == p->id; });
      if (!inPage && visible(*p)) expected.push_back(p);
    }
    for (const auto& m : page)
      if (visible(m)) expected.push_back(std::make_shared<const Message>(m));
    std::stable_sort(expected.begin(), expected.end(), [](const MessagePtr& a, const MessagePtr& b) {
      return vantrel::compareMessagesNewestFirst(*a, *b) < 0;
    });

    const auto merged = vantrel::mergeIntoList(page, current, cleared);
    std::vector<std::string> want;
    for (const auto& p : expected) want.push_back(p->id + "/" + p->text.value_or(""));
    std::vector<std::string> got;
    for (const auto& m : merged.list) got.push_back(m.id + "/" + m.text.value_or(""));
    ASSERT_EQ(got, want) << round;
    for (const auto& p : merged.list.pointers())
      if (p->text == "hi") {
        ASSERT_TRUE(std::find(all.begin(), all.end(), p) != all.end()) << "an untouched entry was copied";
      }
    std::size_t k = 0;
    for (auto it = merged.list.begin(); it != merged.list.end(); ++it, ++k) ASSERT_EQ(it.index(), k);
  }
}

}  // namespace
