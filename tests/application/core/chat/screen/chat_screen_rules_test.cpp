/*
 * Pins the rules a chat screen uses to turn its message list and scroll position into badges,
 * dividers, date chips, animation marks and scroll decisions. Lists run newest first, so index 0
 * is the head, a higher index is older, and scroll offsets grow toward older messages. Rules about
 * a change take the previous list before the next one, and "me" is the reader's own sender id. The
 * date chips also depend on the clock and the local time zone, so their test fixes both before
 * asking for a chip.
 */
#include "application/core/chat/screen/chat_screen_rules.h"

#include <gtest/gtest.h>

#include "application/core/shell/time_format.h"
#include "platform/async/clock.h"
#include "chat_screen_test_messages.h"

using namespace vantrel;
using testsupport::listOf;
using testsupport::msg;

// Zero or less gives no text instead of "0", and 99 is the last count shown exactly.
TEST(ChatScreenRules, ScrollDownBadge) {
  struct Case {
    int count;
    std::optional<std::string> text;
  } cases[] = {{-1, std::nullopt}, {0, std::nullopt}, {1, "1"}, {99, "99"}, {100, "99+"}, {5000, "99+"}};
  for (const auto& c : cases) EXPECT_EQ(formatScrollDownBadgeCount(c.count), c.text) << c.count;
}

TEST(ChatScreenRules, ScrollZones) {
  auto at = [](double offset) { return ChatScrollMetrics{offset, 0, 5000, 600}; };
  // Exactly 120 px above the newest end still sticks; 121 px is reading history.
  EXPECT_TRUE(chatShouldStickToBottom(at(120), false));
  EXPECT_FALSE(chatScrolledAway(at(120)));
  EXPECT_FALSE(chatShouldStickToBottom(at(121), false));
  EXPECT_TRUE(chatScrolledAway(at(121)));
  EXPECT_FALSE(chatShouldStickToBottom(at(0), true));  // the button is up
  // Not attached yet: at the bottom, nothing to stick to.
  EXPECT_TRUE(chatIsNearBottom(std::nullopt));
  EXPECT_FALSE(chatShouldStickToBottom(std::nullopt, false));
  // With 5000 as the far end of the range, offset 4601 leaves 399 and asks for older messages,
  // while 4600 leaves exactly 400 and does not.
  EXPECT_TRUE(chatWantsLoadMore(at(4601)));
  EXPECT_FALSE(chatWantsLoadMore(at(4600)));
}

// Counting runs from the new head to the id that headed the previous list, passing over own and
// deleted messages. The sender may vary: m5, m4 and m3 come from two people and give 3.
TEST(ChatScreenRules, IncomingAtHead) {
  const auto prev = listOf({msg("m2", "peer", 2), msg("m1", "me", 1)});
  struct Case {
    const char* name;
    MessageList next;
    int count;
  } cases[] = {
      {"nothing new", prev, 0},
      {"one incoming", listOf({msg("m3", "peer", 3), msg("m2", "peer", 2), msg("m1", "me", 1)}), 1},
      {"three in one change",
       listOf({msg("m5", "peer", 5), msg("m4", "peer", 4), msg("m3", "other", 3), msg("m2", "peer", 2)}), 3},
      {"own message", listOf({msg("m3", "me", 3), msg("m2", "peer", 2)}), 0},
      {"deleted incoming", [] {
         auto d = msg("m3", "peer", 3);
         d.deleted = true;
         return listOf({d, msg("m2", "peer", 2)});
       }(), 0},
      {"previous head gone: whole list", listOf({msg("x2", "peer", 9), msg("x1", "peer", 8)}), 2},
  };
  for (const auto& c : cases) EXPECT_EQ(countNewIncomingAtHead(prev, c.next, std::string("me")), c.count) << c.name;
  // An empty previous list has no head to stop at, so the whole new list is counted.
  EXPECT_EQ(countNewIncomingAtHead(MessageList(), listOf({msg("a", "peer")}), std::string("me")), 1);
  EXPECT_EQ(countNewIncomingAtHead(MessageList(), listOf({msg("a", "me")}), std::string("me")), 0);
}

TEST(ChatScreenRules, OwnHeadUpdateAndEnterAnimation) {
  auto pending = msg("temp_1", "me", 3, "hello");
  pending.pending = true;
  // The bubble's id changes from temp_1 to srv_1 on confirmation; the shared clientSendId ties
  // both to one item.
  pending.clientSendId = "temp_1";
  auto confirmed = msg("srv_1", "me", 3, "hello");
  confirmed.clientSendId = "temp_1";
  const auto base = listOf({msg("m2", "peer", 2)});
  const auto withPending = listOf({pending, msg("m2", "peer", 2)});
  const auto withConfirmed = listOf({confirmed, msg("m2", "peer", 2)});
  // An own head counts as updated when it is new, when confirmation changes its id, or when its
  // text or media changes. A changed head from a peer does not count.
  EXPECT_TRUE(hasOwnHeadUpdate(base, withPending, "me"));
  EXPECT_TRUE(hasOwnHeadUpdate(withPending, withConfirmed, "me"));
  EXPECT_FALSE(hasOwnHeadUpdate(withConfirmed, withConfirmed, "me"));
  auto edited = confirmed;
  edited.text = "hello!";
  EXPECT_TRUE(hasOwnHeadUpdate(withConfirmed, listOf({edited, msg("m2", "peer", 2)}), "me"));
  auto withMedia = confirmed;
  withMedia.media = MediaInfo{};
  EXPECT_TRUE(hasOwnHeadUpdate(withConfirmed, listOf({withMedia, msg("m2", "peer", 2)}), "me"));
  EXPECT_FALSE(hasOwnHeadUpdate(base, listOf({msg("m3", "peer", 3), msg("m2", "peer", 2)}), "me"));

  const std::optional<std::string> me = "me";
  EXPECT_EQ(enterAnimationIdFor(base, withPending, me), std::optional<std::string>("temp_1"));
  // The server copy replacing the optimistic bubble is the same item: no second mark.
  EXPECT_EQ(enterAnimationIdFor(withPending, withConfirmed, me), std::nullopt);
  EXPECT_EQ(enterAnimationIdFor(base, base, me), std::nullopt);
  // Incoming messages are marked too, although hasOwnHeadUpdate ignores them.
  EXPECT_EQ(enterAnimationIdFor(base, listOf({msg("m3", "peer", 3), msg("m2", "peer", 2)}), me),
            std::optional<std::string>("m3"));
}

// The walk starts at the newest message and counts those from others that are not deleted. For
// unread 3 it takes p3, skips own and d, then takes p2 and p1, so p1 is the anchor. When fewer are
// loaded than unread, as four against 9, the oldest counted one is used.
TEST(ChatScreenRules, DividerAnchor) {
  auto deleted = msg("d", "peer", 4);
  deleted.deleted = true;
  const auto list = listOf({msg("p3", "peer", 6), msg("own", "me", 5), deleted, msg("p2", "peer", 3),
                            msg("p1", "peer", 2), msg("old", "peer", 1)});
  struct Case {
    int unread;
    std::optional<std::string> anchor;
  } cases[] = {{1, "p3"}, {3, "p1"}, {4, "old"}, {9, "old"}, {0, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(newMessagesDividerAnchor(list, c.unread, "me"), c.anchor) << c.unread;
  // Unread 5 with only two incoming loaded: the older of the two.
  EXPECT_EQ(newMessagesDividerAnchor(listOf({msg("b", "peer", 2), msg("a", "peer", 1)}), 5, "me"),
            std::optional<std::string>("a"));
  EXPECT_EQ(newMessagesDividerAnchor(listOf({msg("a", "me", 1)}), 2, "me"), std::nullopt);
}

// The flag picks Hungarian, where the noun stays singular after a number, so only the English text
// changes with the count.
TEST(ChatScreenRules, JumpToUnreadText) {
  EXPECT_EQ(jumpToUnreadText(1, false), "1 new message");
  EXPECT_EQ(jumpToUnreadText(4, false), "4 new messages");
  EXPECT_EQ(jumpToUnreadText(1, true), "1 új üzenet");
  EXPECT_EQ(jumpToUnreadText(4, true), "4 új üzenet");
}

TEST(ChatScreenRules, DateChipsAndDaySections) {
  using namespace std::chrono;
  setLocalTimeZoneForTesting("Europe/Budapest");
  platform::ScopedFakeClock clock;
  // 2025-03-12 10:00 in Budapest (UTC+1), a Wednesday.
  const auto local = [](int d, int h, int mi) {
    return time_point_cast<microseconds>(sys_days(year{2025} / 3 / d) + hours(h - 1) + minutes(mi));
  };
  clock.setWallNow(time_point_cast<system_clock::duration>(local(12, 10, 0)));
  EXPECT_EQ(chatDateChipText(local(12, 8, 0), false), "Today");
  EXPECT_EQ(chatDateChipText(local(11, 8, 0), false), "Yesterday");
  EXPECT_EQ(chatDateChipText(local(12, 8, 0), true), "Ma");
  EXPECT_EQ(chatDateChipText(local(11, 8, 0), true), "Tegnap");
  EXPECT_EQ(chatDateChipText(local(8, 8, 0), false), "Saturday");
  EXPECT_EQ(chatDateChipText(local(8, 8, 0), false), formatDatePattern(local(8, 8, 0), "EEEE", "en"));
  // The 2nd less 17 days lies 27 days before the fake now, too far back for a weekday name; the
  // 8th, four days back, still gets one.
  EXPECT_EQ(chatDateChipText(local(2, 8, 0) - days(17), false), formatDatePattern(local(2, 8, 0) - days(17), "yMd", "en"));
  // The search cards' date.
  EXPECT_EQ(formatDatePattern(local(8, 8, 0), "yMMMd", "en"), "Mar 8, 2025");
  EXPECT_EQ(formatDatePattern(local(8, 8, 0), "yMMMd", "hu"), "2025. márc. 8.");

  // Calendar days decide, not elapsed time: two minutes across midnight start a new section,
  // almost 23 hours within one day do not.
  EXPECT_TRUE(chatMessageStartsDaySection(local(12, 0, 1), local(11, 23, 59)));
  EXPECT_FALSE(chatMessageStartsDaySection(local(12, 23, 0), local(12, 0, 1)));
  EXPECT_TRUE(chatMessageStartsDaySection(local(12, 1, 0), std::nullopt));

  // A hidden message between two of one day: the visible older one decides; one chip only.
  const auto list = listOf({msg("new", "peer", 3), msg("hidden", "peer", 2), msg("old", "peer", 1)});
  const std::unordered_set<std::string> hidden{"hidden"};
  // Older means a higher index, so the search from 0 steps over the hidden row at 1 and lands on
  // 2. Running off either end gives null, hence the ASSERT before the pointer is used.
  const Message* older = visibleOlderMessage(list, 0, hidden);
  ASSERT_NE(older, nullptr);
  EXPECT_EQ(older->id, "old");
  EXPECT_EQ(visibleOlderMessage(list, 2, hidden), nullptr);
  const Message* newer = visibleNewerMessage(list, 2, hidden);
  ASSERT_NE(newer, nullptr);
  EXPECT_EQ(newer->id, "new");
  EXPECT_EQ(visibleNewerMessage(list, 0, hidden), nullptr);
  setLocalTimeZoneForTesting("");
}

TEST(ChatScreenRules, Estimates) {
  struct Case {
    int count;
    double max, offset;
    int index;
  } reverse[] = {{0, 100, 50, 0}, {1, 100, 50, 0}, {11, 100, 50, 5}, {11, 0, 50, 0}, {11, 100, 500, 10},
                 {11, 100, -5, 0}, {3, 100, 74, 1}, {3, 100, 76, 2}};
  // The index is the offset's share of the range times count - 1, rounded and clamped: over three
  // rows, 74 of 100 is 1.48 and gives 1, 76 is 1.52 and gives 2. A zero range gives 0.
  for (const auto& c : reverse)
    EXPECT_EQ(estimatedReverseListIndex(c.count, c.max, c.offset), c.index) << c.count << " " << c.offset;

  // The estimate is (index + 1) / rows of the scroll range, so index 4 of 10 gives 5/10 of 1000.
  // No rows or no range give 0, and an index past the end stops at the range's end.
  EXPECT_DOUBLE_EQ(estimateOffsetForMessageIndex(0, 0, 1000, false), 0);
  EXPECT_DOUBLE_EQ(estimateOffsetForMessageIndex(10, 4, 0, false), 0);
  EXPECT_DOUBLE_EQ(estimateOffsetForMessageIndex(10, 4, 1000, false), 500);
  EXPECT_DOUBLE_EQ(estimateOffsetForMessageIndex(9, 4, 1000, true), 500);  // the loader row counts
  EXPECT_DOUBLE_EQ(estimateOffsetForMessageIndex(10, 20, 1000, false), 1000);
  // A target 3,000 back among 10,000 loaded.
  EXPECT_DOUBLE_EQ(estimateOffsetForMessageIndex(10000, 2999, 800000, false), 240000);

  // 1 means scroll toward older rows, -1 toward newer ones, 0 stay, also for the index -1. Without
  // visible rows the middle of the list decides; otherwise the nearest visible index does, so
  // target 4 between rows 3 and 5 is compared with 3 and gives 1.
  EXPECT_EQ(scrollSignTowardMessage(-1, 10, {}), 0);
  EXPECT_EQ(scrollSignTowardMessage(2, 10, {}), -1);  // newer half: toward the newest end
  EXPECT_EQ(scrollSignTowardMessage(5, 10, {}), 1);
  EXPECT_EQ(scrollSignTowardMessage(6, 10, {1, 2, 3}), 1);  // newer rows on screen: go older
  EXPECT_EQ(scrollSignTowardMessage(2, 10, {7, 8}), -1);
  EXPECT_EQ(scrollSignTowardMessage(4, 10, {3, 5}), 1);  // a tie takes the smaller index
  EXPECT_EQ(scrollSignTowardMessage(4, 10, {4}), 0);
}

// A new slice is first checked for looking the same. If it does not, it counts as in place when
// the same rows merely changed content; an added row fails that test.
TEST(ChatScreenRules, ListSliceCoalescing) {
  const auto a = listOf({msg("m2", "peer", 2), msg("m1", "peer", 1)});
  ChatListSlice shown{a, false, false};
  EXPECT_TRUE(chatListSliceUnchanged(shown, shown));
  EXPECT_FALSE(chatListSliceUnchanged(shown, {a, false, true}));

  auto reacted = msg("m2", "peer", 2);
  reacted.reactions.push_back({});
  const ChatListSlice withReaction{listOf({reacted, msg("m1", "peer", 1)}), false, false};
  EXPECT_FALSE(chatListSliceUnchanged(shown, withReaction));
  EXPECT_TRUE(chatListSliceInPlace(shown, withReaction));  // shows at once

  // readBy takes no part in the comparison, so a new reader alone does not count as a change.
  auto sameLook = msg("m2", "peer", 2);
  sameLook.readBy.push_back({});
  EXPECT_TRUE(chatListSliceUnchanged(shown, {listOf({sameLook, msg("m1", "peer", 1)}), false, false}));

  const ChatListSlice grown{listOf({msg("m3", "peer", 3), msg("m2", "peer", 2), msg("m1", "peer", 1)}), false, false};
  EXPECT_FALSE(chatListSliceUnchanged(shown, grown));
  EXPECT_FALSE(chatListSliceInPlace(shown, grown));  // waits for the 90 ms coalescing
  EXPECT_TRUE(chatListSliceUnchanged({MessageList(), false, false}, {MessageList(), false, false}));
  EXPECT_FALSE(chatListSliceInPlace({MessageList(), false, false}, {MessageList(), false, false}));
}
