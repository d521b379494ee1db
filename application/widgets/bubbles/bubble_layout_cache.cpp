/*
 * Hands out the planned layout of a row and plans it again only when something that shaped it has
 * changed. A sorted map holds the plans and a list holds the same keys in order of use; each entry
 * keeps an iterator into that list, so the two must change together. A lookup that finds its key
 * but other inputs plans anew and overwrites the entry in place.
 */
#include "application/widgets/bubbles/bubble_layout_cache.h"

#include <cmath>

namespace vantrel {

// Messages are compared by record, not by content: a record edited in place would still match its
// old plan, so a changed message has to arrive as a new record.
bool sameBubbleRowInput(const BubbleRowInput& a, const BubbleRowInput& b) {
  if (a.message != b.message || a.isMine != b.isMine || a.showSenderName != b.showSenderName ||
      a.startsGroup != b.startsGroup || a.endsGroup != b.endsGroup || a.hasLaterIncoming != b.hasLaterIncoming ||
      a.highlighted != b.highlighted || a.isE2eConversation != b.isE2eConversation || a.carMode != b.carMode ||
      a.isSpeaking != b.isSpeaking || a.viewerId != b.viewerId || a.senderName != b.senderName ||
      a.senderIsBot != b.senderIsBot || a.replySenderName != b.replySenderName || a.replyMessage != b.replyMessage ||
      a.mosaicMessages.size() != b.mosaicMessages.size())
    return false;
  for (std::size_t i = 0; i < a.mosaicMessages.size(); ++i)
    if (a.mosaicMessages[i] != b.mosaicMessages[i]) return false;
  return true;
}

void BubbleLayoutCache::forget(const std::string& messageId) {
  // The bar ends the id: forgetting "a1" searches from "a1|" and leaves "a12|1280" alone. Keys
  // with one prefix lie side by side in the sorted map, so the loop can stop at the first
  // mismatch.
  const std::string prefix = messageId + "|";
  for (auto it = entries_.lower_bound(prefix); it != entries_.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
    byUse_.erase(it->second.use);
    it = entries_.erase(it);
  }
}

std::shared_ptr<const BubbleLayout> BubbleLayoutCache::get(const BubbleRowInput& in, double width, const BubbleStyle& style,
                                                           bool expanded, const BubblePreviewPlanner* previews) {
  // Widths are keyed in quarter pixels: 320 and 320.1 both round to 1280 and share one plan.
  std::string key = (in.message ? in.message->id : std::string()) + "|" + std::to_string(std::lround(width * 4));
  auto it = entries_.find(key);
  if (it != entries_.end() && it->second.expanded == expanded && it->second.style == style &&
      sameBubbleRowInput(it->second.input, in)) {
    ++hits_;
    // Splicing moves the node without invalidating iterators, so the stored `use` still holds.
    byUse_.splice(byUse_.begin(), byUse_, it->second.use);
    return it->second.layout;
  }
  ++misses_;
  auto layout = layoutBubble(in, width, style, expanded, previews);
  if (it != entries_.end()) {
    it->second.input = in;
    it->second.style = style;
    it->second.expanded = expanded;
    it->second.layout = layout;
    byUse_.splice(byUse_.begin(), byUse_, it->second.use);
    return layout;
  }
  // The list takes its copy of the key first, because the next line moves the key away and stores
  // begin() as the entry's place.
  byUse_.push_front(key);
  entries_.emplace(std::move(key), Entry{in, style, expanded, layout, byUse_.begin()});
  // One entry was added, so removing one is enough. The map goes first, while back() still names
  // the key.
  if (entries_.size() > capacity_) {
    entries_.erase(byUse_.back());
    byUse_.pop_back();
  }
  return layout;
}

}  // namespace vantrel
