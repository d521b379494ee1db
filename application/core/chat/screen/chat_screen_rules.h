#pragma once
// The pure rules of the open chat: which change at the newest end follows the list, what the
// scroll-down badge says, where the new-messages divider stands, which day a chip names, and the
// estimates a jump uses while the target row is not built yet. Lists are newest first.
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "application/core/chat/message_list.h"
#include "application/models/chat/message.h"

namespace vantrel {

// Offsets of the reversed list: the newest end at `minExtent`, the oldest at `maxExtent`.
struct ChatScrollMetrics {
  double offset = 0;
  double minExtent = 0;
  double maxExtent = 0;
  double viewportExtent = 0;
};

inline constexpr double kChatBottomZone = 120;     // px from the newest end that count as "at the bottom"
inline constexpr double kChatLoadMoreLead = 400;   // px before the oldest end that load the next page

// None below 1, "99+" above 99, else the count.
std::optional<std::string> formatScrollDownBadgeCount(int count);

// Scroll zones; an unattached list (no metrics) is at the bottom.
bool chatIsNearBottom(const std::optional<ChatScrollMetrics>& m);
bool chatShouldStickToBottom(const std::optional<ChatScrollMetrics>& m, bool showScrollDown);
bool chatScrolledAway(const ChatScrollMetrics& m);
bool chatWantsLoadMore(const ChatScrollMetrics& m);


// Incoming (other senders, not deleted) messages above the previous head.
int countNewIncomingAtHead(const MessageList& prev, const MessageList& next, const std::optional<std::string>& me);
// The user's own message became or changed as the newest one.
bool hasOwnHeadUpdate(const MessageList& prev, const MessageList& next, const std::string& me);
// The id of the new head that plays the enter animation, or none (already listed, or the
// server copy replacing the user's own optimistic message).
std::optional<std::string> enterAnimationIdFor(const MessageList& prev, const MessageList& next,
                                               const std::optional<std::string>& me);

// The divider's anchor: the n-th newest incoming message, or the oldest incoming one when
// fewer are loaded; none when there is none.
std::optional<std::string> newMessagesDividerAnchor(const MessageList& messages, int unread, const std::string& me);
// "1 new message" / "4 new messages"; Hungarian "1 új üzenet" / "4 új üzenet".
std::string jumpToUnreadText(int count, bool hungarian);

// True without an older visible message, or when the two fall on different local days.
bool chatMessageStartsDaySection(Timestamp time, const std::optional<Timestamp>& olderTime);
// Nearest older (higher index) / newer (lower index) message that is not hidden.
const Message* visibleOlderMessage(const MessageList& messages, std::size_t index,
                                   const std::unordered_set<std::string>& hidden);
const Message* visibleNewerMessage(const MessageList& messages, std::size_t index,
                                   const std::unordered_set<std::string>& hidden);
// "Today"/"Ma", "Yesterday"/"Tegnap", the weekday within a week, else the numeric date.
std::string chatDateChipText(Timestamp t, bool hungarian);

// Index of the item at the scroll fraction when nothing can be measured.
int estimatedReverseListIndex(int count, double maxExtent, double offset);
// Where index would be if every item were equally tall (a loading row counts as one more).
double estimateOffsetForMessageIndex(int count, int index, double maxExtent, bool loadingMore);
// -1 toward the newest end, +1 toward the oldest, 0 when the target is built or unknown.
// builtIndices: list positions whose rows exist now.
int scrollSignTowardMessage(int targetIndex, int length, const std::vector<int>& builtIndices);

// The list builder's coalescing rules while the in-app keyboard is bound.
struct ChatListSlice {
  MessageList messages;
  bool loading = false;
  bool loadingMore = false;
};
bool chatMessageVisibleUnchanged(const Message& a, const Message& b);
bool chatListSliceInPlace(const ChatListSlice& a, const ChatListSlice& b);
bool chatListSliceUnchanged(const ChatListSlice& a, const ChatListSlice& b);

}  // namespace vantrel
