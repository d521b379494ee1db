/*
 * Turns each published chat state into the row keys of a recycling list and fills the rows that
 * list asks for. A row is known by its key: a message id, or one of two reserved keys for the
 * typing slot at row 0 and the loader past the oldest message, so message i sits at row i, or i +
 * 1 with the typing slot. setState stores the state, brings the mosaic plan up to date and then
 * hands the view the changed keys; bind and estimateHeight read that stored state back. Scroll
 * requests take message ids, which are resolved to a row key first.
 */
#include "application/screens/chat/chat_message_list.h"

#include <algorithm>
#include <set>
#include <unordered_set>
#include <utility>

namespace vantrel {

namespace {

// The chunks of `after` that `before` holds too, as runs of rows from row `lead`: a shared chunk
// holds the same entries in both lists.
std::vector<std::pair<std::size_t, std::size_t>> sharedRuns(const MessageList& before, const MessageList& after,
                                                            std::size_t lead) {
  // Chunks are compared by the address of their entries, not by content, so the cost is one lookup
  // per chunk. An address proves sameness only while both lists are alive.
  std::unordered_set<const MessagePtr*> held;
  held.reserve(before.chunkCount());
  for (std::size_t c = 0; c < before.chunkCount(); ++c) held.insert(before.chunk(c).data());
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  // Each run is a first row and a count: with lead 1, a shared chunk that starts at message 64 and
  // holds 32 entries gives {65, 32}.
  for (std::size_t c = 0; c < after.chunkCount(); ++c)
    if (held.contains(after.chunk(c).data())) runs.emplace_back(lead + after.chunkStart(c), after.chunk(c).size());
  return runs;
}

}  // namespace

// view_ is built from scroll_, so scroll_ has to stay declared before it in the class.
ChatMessageList::ChatMessageList(ModelFor model, ChatRowCallbacks callbacks, BubbleRowContext& bubbles)
    : model_(std::move(model)),
      callbacks_(std::move(callbacks)),
      bubbles_(bubbles),
      view_(static_cast<RowFactory&>(*this), scroll_) {
  view_.set_name("ChatMessageList");
  // The handlers test screen_ at every signal, so the screen may be set, swapped or cleared at any
  // time after construction.
  connections_.push_back(scroll_.signalOffsetChanged().connect([this] {
    if (screen_) screen_->onScroll();
  }));
  connections_.push_back(scroll_.signalUserScrolled().connect([this](double delta) {
    if (screen_) screen_->onUserScrollDelta(delta);
  }));
  connections_.push_back(scroll_.signalScrollEnded().connect([this] {
    if (screen_) screen_->onScrollEnd();
  }));
}

ChatMessageList::~ChatMessageList() {
  // A sigc::connection does not disconnect when it is destroyed, and view_ and scroll_ outlive
  // connections_ and screen_ here, so a late signal would otherwise run a handler on members
  // already gone.
  for (auto& c : connections_) c.disconnect();
  screen_ = nullptr;
}

// With 3 messages, a typing slot and a loader the size is 5: row 0 is typing, rows 1 to 3 are
// messages 0 to 2, row 4 is the loader. The lambdas copy the counts but read state_ through this,
// so the result is valid only until state_ changes.
ListKeys ChatMessageList::keys() const {
  const std::size_t n = state_.messages.size();
  const std::size_t lead = typingSlot_ ? 1 : 0;
  ListKeys k;
  k.size = n + lead + (loaderRow_ ? 1 : 0);
  k.keyAt = [this, n, lead](std::size_t i) -> std::string_view {
    if (lead && i == 0) return kTypingKey;
    // Cannot wrap below zero: with a typing slot, row 0 has already returned.
    if (i - lead < n) return state_.messages[i - lead].id;
    return kLoaderKey;
  };
  k.indexOf = [this, n, lead](const std::string& key) -> std::optional<std::size_t> {
    if (key == kTypingKey) return lead ? std::optional<std::size_t>(0) : std::nullopt;
    if (key == kLoaderKey) return loaderRow_ ? std::optional<std::size_t>(n + lead) : std::nullopt;
    if (auto i = state_.messages.indexOf(key)) return *i + lead;
    return std::nullopt;
  };
  return k;
}

void ChatMessageList::setState(const ChatState& next, bool typing) {
  // The old state stays alive to the end of the call: removed ids have a position only in its
  // list, and sharedRuns compares its chunks.
  const ChatState prev = state_;
  const bool prevTypingSlot = typingSlot_, prevLoader = loaderRow_;
  state_ = next;
  std::vector<std::string> regrouped;
  if (hasState_)
    regrouped = updateChatMediaMosaicPlan(plan_, mosaicEnabled_, mosaicHidden_, prev.messages, state_.messages);
  else
    plan_ = buildChatMediaMosaicPlan(mosaicEnabled_, mosaicHidden_, state_.messages);
  typing_ = typing;
  // Once there are messages the slot stays, with no height while nobody types, so typing that
  // starts or stops rebinds a row instead of inserting or removing one.
  typingSlot_ = !next.messages.empty() || typing;
  loaderRow_ = next.loadingMore && !next.messages.empty();
  if (!hasState_) {
    hasState_ = true;
    std::vector<std::string> all;
    const auto k = keys();
    all.reserve(k.size);
    for (std::size_t i = 0; i < k.size; ++i) all.emplace_back(k.keyAt(i));
    view_.setKeys(std::move(all));
  } else {
    ListChangeSet changes{.inserted = next.changes.added, .changed = next.changes.changed, .removed = next.changes.removed};
    if (typingSlot_ != prevTypingSlot) (typingSlot_ ? changes.inserted : changes.removed).emplace_back(kTypingKey);
    if (loaderRow_ != prevLoader) (loaderRow_ ? changes.inserted : changes.removed).emplace_back(kLoaderKey);
    // A slot that stays is bound again on each state, because its look depends on the typing flag
    // and on the newest message.
    if (typingSlot_ && prevTypingSlot) changes.changed.emplace_back(kTypingKey);
    // A row's day chip and sender line follow its older neighbour: rows next to an inserted or
    // removed one are bound again.
    std::set<std::string> neighbours;
    const std::size_t n = next.messages.size();
    // For messages d, c, b, a with c just added, d and b are noted. Only b's newer neighbour
    // depends on it, but both sides are taken.
    for (const auto& id : next.changes.added) {
      if (auto i = next.messages.indexOf(id)) {
        if (*i > 0) neighbours.insert(next.messages[*i - 1].id);
        if (*i + 1 < n) neighbours.insert(next.messages[*i + 1].id);
      }
    }
    for (const auto& id : next.changes.removed) {
      if (auto i = prev.messages.indexOf(id)) {
        if (*i > 0) neighbours.insert(prev.messages[*i - 1].id);
        if (*i + 1 < prev.messages.size()) neighbours.insert(prev.messages[*i + 1].id);
      }
    }
    for (const auto& id : shownRows(std::move(regrouped))) neighbours.insert(id);
    // Inserted rows are bound fresh anyway.
    for (const auto& id : next.changes.added) neighbours.erase(id);
    // An id the change set already names as changed is not listed a second time.
    for (const auto& id : neighbours)
      if (std::find(changes.changed.begin(), changes.changed.end(), id) == changes.changed.end()) changes.changed.push_back(id);
    // A list that does not follow from the change set is replaced from the keys.
    auto k = keys();
    // The lead has to match the one keys() used, or the runs would point one row off.
    k.keptRuns = sharedRuns(prev.messages, next.messages, typingSlot_ ? 1 : 0);
    view_.applyChanges(changes, k);
  }
}

std::vector<std::string> ChatMessageList::shownRows(std::vector<std::string> ids) const {
  // Looks ids up in the current state_, so it must run after state_ has been replaced.
  std::erase_if(ids, [this](const std::string& id) { return !state_.messages.indexOf(id); });
  return ids;
}

void ChatMessageList::setMosaicInputs(bool enabled, std::set<std::string> hiddenIds) {
  if (enabled == mosaicEnabled_ && hiddenIds == mosaicHidden_) return;
  mosaicEnabled_ = enabled;
  mosaicHidden_ = std::move(hiddenIds);
  // Before the first state the inputs are just stored; setState builds its first plan from them.
  if (!hasState_) return;
  const ChatImageMosaicPlan before = std::move(plan_);
  plan_ = buildChatMediaMosaicPlan(mosaicEnabled_, mosaicHidden_, state_.messages);
  view_.rebind(shownRows(mosaicRowsChanged(before, plan_)));
}

void ChatMessageList::setTyping(bool typing) {
  if (typing == typing_) return;
  // Goes through setState because in an empty chat the flag also makes the typing slot appear or
  // vanish.
  setState(state_.withFlags(), typing);
}

void ChatMessageList::refresh(const std::vector<std::string>& ids) {
  std::vector<std::string> keys;
  for (const auto& id : ids)
    if (auto k = keyOfMessage(id)) keys.push_back(*k);
  view_.rebind(keys);
}

void ChatMessageList::refreshAll() {
  // Only the theme's part comes fresh: the outline, the preview switches and the text and
  // thumbnail preferences the screen set stay as they are.
  const BubbleStyle themed = chatBubbleStyle(bubbles_.style.hungarian);
  bubbles_.style.dark = themed.dark;
  bubbles_.style.theme = themed.theme;
  std::vector<std::string> keys;
  const auto& layout = view_.layout();
  const auto range = layout.realiseRange(view_.options().cacheExtent);
  // The last row of the range is included, so an empty range needs its own test.
  if (!range.empty)
    for (std::size_t i = range.first; i <= range.last; ++i) keys.push_back(layout.keyAt(i));
  view_.rebind(keys);
}

// Accepts a message's id or its client send id. The second is found by walking the list, so an
// unknown id costs a full pass. The result is the message's own row, even when a mosaic has folded
// it.
std::optional<std::string> ChatMessageList::keyOfMessage(const std::string& id) const {
  if (state_.messages.indexOf(id)) return id;
  for (const Message& m : state_.messages)
    if (m.clientSendId && *m.clientSendId == id) return m.id;
  return std::nullopt;
}

std::optional<std::string> ChatMessageList::shownKeyOf(const std::string& id) const {
  auto key = keyOfMessage(id);
  if (key) key = plan_.visibleMessageId(*key);
  return key;
}

std::optional<ChatScrollMetrics> ChatMessageList::metrics() const {
  if (!scroll_.hasPosition() || !view_.get_realized()) return std::nullopt;
  return ChatScrollMetrics{scroll_.offset(), scroll_.minExtent(), scroll_.maxExtent(), scroll_.viewportExtent()};
}

bool ChatMessageList::isMessageBuilt(const std::string& id) const {
  auto key = shownKeyOf(id);
  return key && view_.rowWidget(*key) != nullptr;
}

void ChatMessageList::jumpTo(double offset) { scroll_.jumpTo(offset); }

void ChatMessageList::animateTo(double offset, std::chrono::milliseconds duration) { scroll_.animateTo(offset, duration); }

void ChatMessageList::revealMessage(const std::string& id, double alignment, std::chrono::milliseconds duration) {
  if (auto key = shownKeyOf(id)) scroll_.ensureVisible(*key, alignment, duration);
}

std::vector<std::string> ChatMessageList::messageIdsFromTop() const {
  std::vector<std::string> ids;
  const auto& layout = view_.layout();
  const auto range = layout.visibleRange();
  if (range.empty) return ids;
  // Leading-edge coordinates: a row's start is its bottom edge on screen.
  const double line = layout.offset() + layout.viewport() - 8;
  // Rows count upwards from the bottom, so going from last to first lists them top down. The test
  // comes before the decrement: rows 2 to 5 give 5, 4, 3, 2, and a first row of 0 does not wrap.
  for (std::size_t i = range.last + 1; i-- > range.first;) {
    const auto& key = layout.keyAt(i);
    // An unmeasured row has no real height yet, and one under 1 px is folded or hidden.
    if (kindOf(key) != kMessage || !layout.isMeasured(i) || layout.heightAt(i) < 1) continue;
    if (layout.startOf(i) > line) continue;
    ids.push_back(key);
  }
  return ids;
}

bool ChatMessageList::jumpToMessage(const std::string& id, double alignment) {
  auto key = shownKeyOf(id);
  return key && scroll_.ensureVisible(*key, alignment);
}

Gtk::Widget* ChatMessageList::rowOf(const std::string& id) const {
  auto key = keyOfMessage(id);
  return key ? view_.rowWidget(*key) : nullptr;
}

int ChatMessageList::kindOf(const std::string& key) const {
  if (key == kTypingKey) return kTyping;
  if (key == kLoaderKey) return kLoader;
  return kMessage;
}

Gtk::Widget* ChatMessageList::create(int kind) {
  switch (kind) {
    case kTyping: return createChatTypingRow();
    case kLoader: return createChatLoaderRow();
    default: return createChatMessageRow(bubbles_, callbacks_);
  }
}

void ChatMessageList::bind(Gtk::Widget& row, const std::string& key) {
  if (key == kTypingKey) {
    ChatTypingLook look{.fontSize = bubbles_.style.fontSize, .outline = bubbles_.style.outline};
    // Message 0 is the newest, the one right above the typing bubble.
    if (!state_.messages.empty()) look.joinsAbove = typingBubbleJoinsAbove(model_(state_.messages, 0).bubble);
    showChatTypingRow(row, typing_, look);
    return;
  }
  if (key == kLoaderKey) return;
  auto i = state_.messages.indexOf(key);
  // A key that has left the list leaves the row as it was.
  if (!i) return;
  if (auto* r = chatMessageRowOf(row)) r->show(model_(state_.messages, *i));
}

double ChatMessageList::estimateHeight(const std::string& key) const {
  if (key == kTypingKey) return typing_ ? 44 : 0;
  if (key == kLoaderKey) return 56;
  // A new key list is estimated in order: try the entry after the last one first.
  std::optional<std::size_t> i;
  if (const std::size_t next = lastEstimated_ + 1; next < state_.messages.size() && state_.messages[next].id == key)
    i = next;
  else
    i = state_.messages.indexOf(key);
  if (!i) return 48;
  // Merely a hint: the id is compared before the hinted entry is used, so a stale value costs a
  // lookup and cannot pick a wrong message.
  lastEstimated_ = *i;
  const Message& m = state_.messages[*i];
  // Folded and hidden messages keep their row and key but take no space.
  if (plan_.isHiddenChild(m.id) || mosaicHidden_.count(m.id)) return 0;
  // The oldest message has no older neighbour to compare with, so it counts as starting a day.
  const bool chip = *i + 1 >= state_.messages.size() ||
                    chatMessageStartsDaySection(m.createdAt, state_.messages[*i + 1].createdAt);
  return estimateChatRowHeight(m, chip);
}

}  // namespace vantrel
