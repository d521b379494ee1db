/*
 * Stateless decisions for an open chat, computed from scroll metrics and from message lists
 * ordered newest first. One group compares the list before and after a change, to count new
 * incoming messages, spot an update of the user's own head and pick the row to animate. Another
 * turns offsets into zones and row indices into estimated positions, so a jump can move toward a
 * row that is not built yet. The slice comparisons at the end tell whether two list states would
 * look the same. Nothing is kept between calls, so callers hold both the old and the new state.
 */
#include "application/core/chat/screen/chat_screen_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "application/core/shell/time_format.h"

namespace vantrel {

std::optional<std::string> formatScrollDownBadgeCount(int count) {
  if (count < 1) return std::nullopt;
  if (count > 99) return std::string("99+");
  return std::to_string(count);
}

bool chatIsNearBottom(const std::optional<ChatScrollMetrics>& m) {
  return !m || m->offset <= m->minExtent + kChatBottomZone;
}

// Without metrics this answers false while chatIsNearBottom answers true, so an unattached list
// counts as near the bottom but is not followed.
bool chatShouldStickToBottom(const std::optional<ChatScrollMetrics>& m, bool showScrollDown) {
  if (showScrollDown || !m) return false;
  return m->offset <= m->minExtent + kChatBottomZone;
}


// The exact opposite of the near-bottom test: with minExtent 0, offset 120 is still near and 121
// is away.
bool chatScrolledAway(const ChatScrollMetrics& m) { return m.offset > m.minExtent + kChatBottomZone; }

// With maxExtent 1000 this turns true past offset 600. A list with less than 400 px to scroll
// meets it even at offset 0.
bool chatWantsLoadMore(const ChatScrollMetrics& m) { return m.offset > m.maxExtent - kChatLoadMoreLead; }

namespace {

// With no known user id, every message that is not deleted counts as incoming.
bool isIncoming(const Message& m, const std::optional<std::string>& me) {
  return !m.deleted && (!me || m.senderId != *me);
}

bool sameOptionalMediaUrl(const Message& a, const Message& b) {
  if (a.media.has_value() != b.media.has_value()) return false;
  return !a.media || a.media->url == b.media->url;
}

}  // namespace

int countNewIncomingAtHead(const MessageList& prev, const MessageList& next, const std::optional<std::string>& me) {
  if (next.empty()) return 0;
  // A first fill has no earlier head to stop at, so it counts the newest message at most, not the
  // whole page.
  if (prev.empty()) return isIncoming(next.front(), me) ? 1 : 0;
  const std::string& prevHead = prev.front().id;
  int n = 0;
  for (const Message& m : next) {
    if (m.id == prevHead) break;
    if (isIncoming(m, me)) ++n;
  }
  return n;
}


bool hasOwnHeadUpdate(const MessageList& prev, const MessageList& next, const std::string& me) {
  if (next.empty() || next.front().senderId != me) return false;
  if (prev.empty()) return true;
  const Message& a = prev.front();
  const Message& b = next.front();
  // A changed id, pending or failed flag counts as an update even when the text stays the same, as
  // when a send completes.
  if (a.id != b.id || a.pending != b.pending || a.failed != b.failed) return true;
  if (!sameOptionalMediaUrl(a, b)) return true;
  return a.text != b.text;
}

std::optional<std::string> enterAnimationIdFor(const MessageList& prev, const MessageList& next,
                                               const std::optional<std::string>& me) {
  if (next.empty()) return std::nullopt;
  const Message& head = next.front();
  if (prev.indexOf(head.id)) return std::nullopt;
  // An own head that follows an own pending head is taken for its server copy, whose row is
  // already on screen under another id.
  if (!prev.empty() && prev.front().pending && me && head.senderId == *me && prev.front().senderId == *me)
    return std::nullopt;
  return head.id;
}

// Own and deleted messages are passed over without using up the count. With unread 3 and only two
// incoming messages loaded, the older of those two is returned; unread 0 gives none.
std::optional<std::string> newMessagesDividerAnchor(const MessageList& messages, int unread, const std::string& me) {
  std::optional<std::string> candidate;
  int remaining = unread;
  for (const Message& m : messages) {
    if (remaining <= 0) break;
    if (m.deleted || m.senderId == me) continue;
    candidate = m.id;
    --remaining;
  }
  return candidate;
}

std::string jumpToUnreadText(int count, bool hungarian) {
  if (hungarian) return count == 1 ? std::string("1 új üzenet") : std::to_string(count) + " új üzenet";
  return count == 1 ? std::string("1 new message") : std::to_string(count) + " new messages";
}

bool chatMessageStartsDaySection(Timestamp time, const std::optional<Timestamp>& olderTime) {
  return !olderTime || !isSameChatDay(time, *olderTime);
}

const Message* visibleOlderMessage(const MessageList& messages, std::size_t index,
                                   const std::unordered_set<std::string>& hidden) {
  for (std::size_t i = index + 1; i < messages.size(); ++i)
    if (!hidden.contains(messages[i].id)) return &messages[i];
  return nullptr;
}

const Message* visibleNewerMessage(const MessageList& messages, std::size_t index,
                                   const std::unordered_set<std::string>& hidden) {
  // The test runs before the decrement, so the unsigned index stops at 0 without wrapping: index 3
  // visits 2, 1, 0. An index past the end starts at the oldest message.
  for (std::size_t i = std::min(index, messages.size()); i-- > 0;)
    if (!hidden.contains(messages[i].id)) return &messages[i];
  return nullptr;
}

std::string chatDateChipText(Timestamp t, bool hungarian) {
  return hungarian ? formatChatDateChip(t, "hu", "Ma", "Tegnap") : formatChatDateChip(t, "en", "Today", "Yesterday");
}

// With 11 items, maxExtent 1000 and offset 250, the fraction 0.25 gives 2.5, which rounds to index
// 3.
int estimatedReverseListIndex(int count, double maxExtent, double offset) {
  if (count <= 1) return 0;
  const double fraction = maxExtent <= 0 ? 0.0 : std::clamp(offset / maxExtent, 0.0, 1.0);
  const auto index = static_cast<int>(std::lround(fraction * (count - 1)));
  return std::clamp(index, 0, count - 1);
}

// Nine messages plus the loading row make 10 slots, so index 4 at maxExtent 1000 lands at 5/10,
// offset 500.
double estimateOffsetForMessageIndex(int count, int index, double maxExtent, bool loadingMore) {
  if (count <= 0 || maxExtent <= 0) return 0;
  const int slots = std::clamp(count + (loadingMore ? 1 : 0), 1, 1048576);
  return std::clamp((index + 1) / static_cast<double>(slots) * maxExtent, 0.0, maxExtent);
}

int scrollSignTowardMessage(int targetIndex, int length, const std::vector<int>& builtIndices) {
  if (targetIndex < 0) return 0;
  std::optional<int> closest;
  for (int i : builtIndices) {
    // On equal distance the lower index wins, whatever the order of builtIndices: for target 4
    // with rows 2 and 6 built, 2 is chosen and the result is +1.
    if (!closest || std::abs(i - targetIndex) < std::abs(*closest - targetIndex) ||
        (std::abs(i - targetIndex) == std::abs(*closest - targetIndex) && i < *closest))
      closest = i;
  }
  // With no built row to compare against, head for the end nearer the target: of 10 messages,
  // index 4 gives -1 and index 5 gives +1.
  if (!closest) return targetIndex < (length + 1) / 2 ? -1 : 1;
  if (*closest < targetIndex) return 1;
  if (*closest > targetIndex) return -1;
  return 0;
}

bool chatMessageVisibleUnchanged(const Message& a, const Message& b) {
  if (&a == &b) return true;
  return a.id == b.id && a.text == b.text && a.editedAt == b.editedAt && a.deleted == b.deleted &&
         a.pending == b.pending && a.failed == b.failed && a.reactions.size() == b.reactions.size() &&
         a.bubbleEffect == b.bubbleEffect && a.transcript == b.transcript && sameOptionalMediaUrl(a, b);
}

// Only the size and both end ids are compared, so messages in between may differ. Two empty lists
// give false.
bool chatListSliceInPlace(const ChatListSlice& a, const ChatListSlice& b) {
  return a.messages.size() == b.messages.size() && !a.messages.empty() && a.messages.front().id == b.messages.front().id &&
         a.messages.back().id == b.messages.back().id;
}

bool chatListSliceUnchanged(const ChatListSlice& a, const ChatListSlice& b) {
  if (a.loading != b.loading || a.loadingMore != b.loadingMore) return false;
  if (a.messages.size() != b.messages.size()) return false;
  if (a.messages.empty()) return true;
  if (a.messages.front().id != b.messages.front().id || a.messages.back().id != b.messages.back().id) return false;
  for (std::size_t i = 0; i < a.messages.size(); ++i) {
    // A shared message object needs no field comparison, which keeps the walk cheap when few
    // messages were replaced.
    if (a.messages.pointer(i) == b.messages.pointer(i)) continue;
    if (!chatMessageVisibleUnchanged(a.messages[i], b.messages[i])) return false;
  }
  return true;
}

}  // namespace vantrel
