#include "application/core/chat/screen/chat_screen_controller.h"

#include <algorithm>
#include <cmath>

#include "application/core/chat/chat_controller.h"
#include "application/core/chat/hidden_messages.h"
#include "application/core/chat/screen/pending_shared_media_actions.h"
#include "application/core/chat/signed_in_user.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/users_notifier.h"
#include "application/core/local_db/local_db.h"
#include "application/core/data/state_inputs.h"
#include "application/core/transport/socket_service.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/window_focus.h"
#include "platform/async/completer.h"
#include "platform/async/delay.h"

namespace vantrel {

using platform::Task;

namespace {

// Completes after the next frame (GTK's layout and paint).
Task<void> afterNextFrame() {
  platform::Completer<void> done;
  auto task = done.task();
  auto shared = std::make_shared<platform::Completer<void>>(std::move(done));
  platform::state::addPostFrameCallback([shared] { shared->complete(); });
  return task;
}

// One automatic reading; its turn may come after the screen has gone, and then nothing is read.
Task<void> speakIfAlive(std::weak_ptr<void> life,
                        std::function<Task<void>(std::vector<Message>, bool, bool)> speak, Message m, bool group) {
  if (life.expired()) co_return;
  std::vector<Message> one{std::move(m)};
  auto reading = speak(std::move(one), group, false);
  co_await platform::guarded(life, std::move(reading));
}

}  // namespace

ChatScreenController::ChatScreenController(platform::state::ProviderContainer& container, std::string conversationId,
                                           ChatListSurface* list, ChatScreenHooks hooks, bool hungarian)
    : container_(container),
      conversationId_(std::move(conversationId)),
      list_(list),
      hooks_(std::move(hooks)),
      hungarian_(hungarian) {
  visibilityClaim_ = ChatVisibility::claim(conversationId_);
  bindChatListeners();
  auto life = alive();
  platform::state::addPostFrameCallback(
      [this] {
        syncNewMessagesDivider();
        platform::state::notifierOf(container_, chatProvider(conversationId_)).markReadSoon();
      },
      [life] { return !life.expired(); });
}

ChatScreenController::~ChatScreenController() {
  subscriptions_.clear();
  dividerHideTimer_.cancel();
  ChatVisibility::release(visibilityClaim_, conversationId_);
  floatingDateHideTimer_.cancel();
  kittenPawTimer_.cancel();
  highlightTimer_.cancel();
}

const ChatState& ChatScreenController::chatState() const { return container_.read(chatProvider(conversationId_)); }

std::string ChatScreenController::me() const { return container_.read(signedInUserIdProvider); }

void ChatScreenController::changed() const {
  if (hooks_.changed) hooks_.changed();
}

void ChatScreenController::toast(ChatToastKind kind, const std::string& text) const {
  if (hooks_.toast) hooks_.toast(kind, text);
}

void ChatScreenController::deferWhileAlive(std::function<void()> fn) {
  auto life = alive();
  platform::state::addPostFrameCallback(std::move(fn), [life] { return !life.expired(); });
}

void ChatScreenController::bindChatListeners() {
  subscriptions_.clear();
  subscriptions_.add(container_.listen(conversationByIdProvider(conversationId_),
                                       [this](const std::optional<Conversation>* prev,
                                              const std::optional<Conversation>& next) {
                                         onConversationUnreadChanged(prev, next);
                                       }));
  subscriptions_.add(container_.listen(
      pendingSharedMediaActionProvider(conversationId_),
      [this](const std::optional<SharedMediaPopResult>*, const std::optional<SharedMediaPopResult>& next) {
        if (!next) return;
        // Taken out at once, so one request starts one reply.
        platform::state::notifierOf(container_, pendingSharedMediaActionsProvider).clear(conversationId_);
        deferWhileAlive([this, id = next->messageId] { tasks_.spawn(handleSharedMediaAction(id)); });
      }));
  subscriptions_.add(container_.listen(windowFocusedProvider,
                                       [this](const bool*, const bool& focused) { onWindowFocusChanged(focused); }));
  subscriptions_.add(container_.listen(chatProvider(conversationId_),
                                       [this](const ChatState* prev, const ChatState& next) { onChatStateChanged(prev, next); }));
  // A chat whose first page was in before this screen listened: its next change is news.
  if (const ChatState& now = container_.read(chatProvider(conversationId_)); !now.messages.empty() && !now.loading)
    initialLoadHandled_ = true;
}

// ---- lifecycle -------------------------------------------------------------------------

bool ChatScreenController::chatIsForeground() const {
  return ChatVisibility::isConversationForeground(conversationId_, container_.read(windowFocusedProvider));
}

void ChatScreenController::onWindowFocusChanged(bool focused) {
  if (!focused) return;
  deferWhileAlive([this] {
    syncNewMessagesDivider();
    if (chatIsForeground()) platform::state::notifierOf(container_, chatProvider(conversationId_)).markReadSoon();
  });
  if (!heavyWorkDeferred()) refreshMediaOffers();
}

void ChatScreenController::refreshMediaOffers() const {
  if (hooks_.refreshMediaOffers) hooks_.refreshMediaOffers();
}

void ChatScreenController::onAppLifecycle(AppLifecycle state) {
  switch (state) {
    case AppLifecycle::resumed:
      visibilityClaim_ = ChatVisibility::claim(conversationId_);
      platform::state::notifierOf(container_, chatProvider(conversationId_)).markReadSoon();
      // A share being routed gets the device first: no reload, no look at the clipboard.
      if (heavyWorkDeferred()) {
        tasks_.spawn(resumed(false));
      } else {
        tasks_.spawn(resumed(true));
        refreshMediaOffers();
      }
      break;
    case AppLifecycle::paused:
    case AppLifecycle::hidden:
      ChatVisibility::release(visibilityClaim_, conversationId_);
      break;
    case AppLifecycle::inactive:
    case AppLifecycle::detached:
      break;
  }
}

Task<void> ChatScreenController::resumed(bool reloadLatest) {
  auto life = alive();
  // A reconnect reloads the open chat by itself (the controller follows the socket); the resume
  // reload is only for a socket that stayed up, so the chat reloads once, not twice.
  auto socketUp = [this] {
    auto socket = container_.read(socketProvider);
    return socket && socket->isConnected();
  };
  const bool wasConnected = socketUp();
  try {
    auto online = platform::state::notifierOf(container_, sessionProvider).ensureRealtimeOnline();
    co_await platform::guarded(life, std::move(online));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    // Offline: the reload below still serves from what the server answers, or fails quietly.
  }
  const bool reconnected = !wasConnected && socketUp();
  if (reconnected || !reloadLatest) co_return;
  auto reload = platform::state::notifierOf(container_, chatProvider(conversationId_)).reloadLatest();
  co_await platform::guarded(life, std::move(reload));
}

// ---- chat state ------------------------------------------------------------------------

void ChatScreenController::onChatStateChanged(const ChatState* prev, const ChatState& next) {
  // Whether the first page was in is decided here, not in the deferred handler: a message that
  // arrives before that handler ran still gets its entrance.
  const bool handledBefore = initialLoadHandled_;
  if (!next.messages.empty() && !next.loading) initialLoadHandled_ = true;
  if (handledBefore && (!next.loading || !next.messages.empty()))
    trackBubbleEnterAnimations(prev ? prev->messages : MessageList(), next.messages);
  std::optional<ChatState> before;
  if (prev) before = *prev;
  ChatState after = next;
  deferWhileAlive([this, before = std::move(before), after = std::move(after), handledBefore] {
    if (!dividerAnchorId_ && dividerUnreadCount_ > 0 && !after.loading) syncNewMessagesDivider();
    handleMessageListUpdate(before ? &*before : nullptr, after, handledBefore);
  });
}

void ChatScreenController::handleMessageListUpdate(const ChatState* prev, const ChatState& next, bool handledBefore) {
  if (next.loading && next.messages.empty()) return;
  const std::string self = me();
  const MessageList prevList = prev ? prev->messages : MessageList();
  const MessageList& nextList = next.messages;
  if (nextList.empty()) return;
  if (prev && prev->loading && !next.loading) {
    scheduleScrollToBottom(false, true);
    return;
  }
  if (handledBefore) trackBubbleEnterAnimations(prevList, nextList);
  const bool handled = handledBefore || !next.loading;
  if (handled && prev && !prev->loading) {
    const auto play = effects_.forReactions(prevList, nextList);
    if ((play.confetti || play.hearts) && hooks_.playEffects) hooks_.playEffects(play);
  }
  if (self.empty()) return;
  const Message& head = nextList.front();
  if (hasOwnHeadUpdate(prevList, nextList, self)) {
    maybeTriggerMessageEffects(head);
    scheduleScrollToBottom(!head.pending, true, head.media ? 2 : 1);
    return;
  }
  const int incoming = countNewIncomingAtHead(prevList, nextList, self);
  if (incoming == 0) return;
  maybeTriggerMessageEffects(head);
  if (const auto c = container_.read(conversationByIdProvider(conversationId_)))
    maybeAutoReadIncoming(head, c->type == "group", self);
  if (shouldStickToBottom()) {
    scheduleScrollToBottom(true);
  } else {
    patchScrollChrome([incoming](ScrollChromeState& c) {
      c.showScrollDown = true;
      c.unreadBelow += incoming;
    });
  }
}

void ChatScreenController::trackBubbleEnterAnimations(const MessageList& prev, const MessageList& next) {
  const std::string self = me();
  if (auto id = enterAnimationIdFor(prev, next, self.empty() ? std::nullopt : std::optional<std::string>(self)))
    if (enterAnimationIds_.insert(*id).second && hooks_.enterAnimationAdded) hooks_.enterAnimationAdded(*id);
}

bool ChatScreenController::shouldAnimateEnter(const Message& m) const {
  return enterAnimationIds_.contains(m.id) || (m.clientSendId && enterAnimationIds_.contains(*m.clientSendId));
}

void ChatScreenController::maybeTriggerMessageEffects(const Message& m) {
  const auto play = effects_.forMessage(m);
  if ((play.confetti || play.hearts) && hooks_.playEffects) hooks_.playEffects(play);
}

void ChatScreenController::onConversationUnreadChanged(const std::optional<Conversation>* prev,
                                                       const std::optional<Conversation>& next) {
  const std::int64_t before = prev && *prev ? (*prev)->unreadCount : 0;
  const std::int64_t after = next ? next->unreadCount : 0;
  deferWhileAlive([this, before, after] {
    if (before > 0 && after == 0) {
      dividerUnreadCount_ = 0;
      hideNewMessagesDivider();
      return;
    }
    if (after > 0 && !dividerAnchorId_) {
      dividerUnreadCount_ = static_cast<int>(after);
      syncNewMessagesDivider();
      return;
    }
    // More messages are unread than when the divider was placed (events and the count may
    // arrive in either order): it moves to the oldest unread one, and the jump-to-unread chip
    // counts all of them.
    if (dividerAnchorId_ && after > dividerUnreadCount_ && !chatIsForeground()) {
      dividerUnreadCount_ = static_cast<int>(after);
      syncNewMessagesDivider();
    }
  });
}

// ---- scrolling -------------------------------------------------------------------------

void ChatScreenController::patchScrollChrome(const std::function<void(ScrollChromeState&)>& change) {
  ScrollChromeState next = chrome_;
  change(next);
  if (next == chrome_) return;
  chrome_ = std::move(next);
  if (hooks_.chromeChanged) hooks_.chromeChanged(chrome_);
}

void ChatScreenController::onScroll() {
  const auto m = metrics();
  if (!m) return;
  const bool away = chatScrolledAway(*m);
  if (away) ++scrollAwayCount_;
  if (away != chrome_.showScrollDown || (!away && chrome_.unreadBelow > 0)) {
    patchScrollChrome([away](ScrollChromeState& c) {
      c.showScrollDown = away;
      if (!away) c.unreadBelow = 0;
    });
  }
  if (!jumpInProgress_ && chatWantsLoadMore(*m)) {
    const ChatState& s = chatState();
    if (s.hasMore && !s.loadingMore) tasks_.spawn(requestLoadMore());
  }
  if (chatIsNearBottom(m) && chrome_.floatingDateVisible) {
    floatingDateHideTimer_.cancel();
    patchScrollChrome([](ScrollChromeState& c) {
      c.floatingDateVisible = false;
      c.floatingDateLabel.reset();
    });
  }
}

Task<void> ChatScreenController::requestLoadMore() {
  if (loadMoreInFlight_) co_return;
  auto life = alive();
  loadMoreInFlight_ = true;
  struct End {
    ChatScreenController* self;
    std::weak_ptr<void> life;
    ~End() {
      if (life.expired()) return;
      self->loadMoreInFlight_ = false;
    }
  } end{this, life};
  auto more = platform::state::notifierOf(container_, chatProvider(conversationId_)).loadMore();
  co_await platform::guarded(life, std::move(more));
  auto frame = afterNextFrame();
  co_await platform::guarded(life, std::move(frame));
}

void ChatScreenController::scrollToBottom(bool animated) {
  const auto m = metrics();
  if (!m || !list_) return;
  if (animated) list_->animateTo(m->minExtent, kScrollToBottomAnimation);
  else list_->jumpTo(m->minExtent);
  patchScrollChrome([](ScrollChromeState& c) {
    c.showScrollDown = false;
    c.unreadBelow = 0;
  });
}

void ChatScreenController::scheduleScrollToBottom(bool animated, bool force, int frames) {
  if (jumpInProgress_) return;
  const int remembered = scrollAwayCount_;
  auto life = alive();
  platform::state::addPostFrameCallback([this, life, animated, force, remembered, frames] {
    if (!life.expired()) scrollToBottomAfterFrames(animated, force, remembered, std::max(frames, 1));
  });
}

void ChatScreenController::scrollToBottomAfterFrames(bool animated, bool force, int remembered, int left) {
  if (!metrics()) return;
  // The user scrolled away in between: a scroll that was not asked for by the user's own message
  // is dropped (checked at every frame of the wait).
  if (!force && scrollAwayCount_ != remembered) return;
  if (left > 1) {
    auto life = alive();
    platform::state::addPostFrameCallback([this, life, animated, force, remembered, left] {
      if (!life.expired()) scrollToBottomAfterFrames(animated, force, remembered, left - 1);
    });
    return;
  }
  if (!force && !shouldStickToBottom()) return;
  scrollToBottom(animated);
}

void ChatScreenController::onUserScrollDelta(double delta) {
  if (!isNearBottom() && delta > 0.5) {
    floatingDateHideTimer_.cancel();
    updateFloatingDateLabel();
    if (!chrome_.floatingDateVisible) patchScrollChrome([](ScrollChromeState& c) { c.floatingDateVisible = true; });
  } else if (chrome_.floatingDateVisible && !isNearBottom()) {
    updateFloatingDateLabel();
  }
}

void ChatScreenController::onScrollEnd() {
  updateFloatingDateLabel();
  floatingDateHideTimer_.cancel();
  if (isNearBottom()) return;
  floatingDateHideTimer_ = platform::Timer::once(kFloatingDateHide, [this] {
    patchScrollChrome([](ScrollChromeState& c) { c.floatingDateVisible = false; });
  });
}

void ChatScreenController::updateFloatingDateLabel() {
  const auto m = metrics();
  if (!m) return;
  const auto hidden = container_.read(hiddenMessagesProvider(conversationId_));
  std::vector<const Message*> candidates;
  for (const Message& msg : chatState().messages)
    if (!msg.deleted && !hidden.contains(msg.id)) candidates.push_back(&msg);
  if (candidates.empty()) return;
  const Message* top = nullptr;
  if (list_) {
    const MessageList& messages = chatState().messages;
    for (const auto& id : list_->messageIdsFromTop()) {
      auto i = messages.indexOf(id);
      if (!i || messages[*i].deleted || hidden.contains(id)) continue;
      top = &messages[*i];
      break;
    }
  }
  if (!top) {
    const int at = estimatedReverseListIndex(static_cast<int>(candidates.size()), m->maxExtent, m->offset);
    top = candidates[static_cast<std::size_t>(at)];
  }
  const std::string label = chatDateChipText(top->createdAt, hungarian_);
  if (chrome_.floatingDateLabel != label) patchScrollChrome([&](ScrollChromeState& c) { c.floatingDateLabel = label; });
}

// ---- divider ---------------------------------------------------------------------------

void ChatScreenController::syncNewMessagesDivider() {
  if (chatIsForeground()) {
    hideNewMessagesDivider();
    return;
  }
  int n = dividerUnreadCount_;
  if (n < 1) {
    const auto c = container_.read(conversationByIdProvider(conversationId_));
    n = c ? static_cast<int>(c->unreadCount) : 0;
  }
  if (n <= 0) {
    hideNewMessagesDivider();
    return;
  }
  const std::string self = me();
  if (self.empty()) return;
  const MessageList& messages = chatState().messages;
  if (messages.empty()) {
    dividerUnreadCount_ = n;
    return;
  }
  dividerUnreadCount_ = n;
  if (auto anchor = newMessagesDividerAnchor(messages, n, self)) showNewMessagesDivider(*anchor);
  else hideNewMessagesDivider();
}

void ChatScreenController::showNewMessagesDivider(const std::string& anchor) {
  dividerHideTimer_.cancel();
  dividerAnchorId_ = anchor;
  dividerVisible_ = true;
  changed();
}

void ChatScreenController::hideNewMessagesDivider() {
  dividerHideTimer_.cancel();
  if (!dividerVisible_ && !dividerAnchorId_) return;
  if (dividerVisible_) {
    dividerVisible_ = false;
    changed();
    dividerHideTimer_ = platform::Timer::once(kDividerFade, [this] {
      dividerAnchorId_.reset();
      changed();
    });
    return;
  }
  dividerAnchorId_.reset();
  changed();
}

bool ChatScreenController::showJumpToUnread() const {
  return chrome_.showScrollDown && dividerAnchorId_ && dividerUnreadCount_ > 0;
}

// ---- jump to a message -----------------------------------------------------------------

Task<void> ChatScreenController::waitForLoadingMore() {
  auto life = alive();
  while (chatState().loadingMore) {
    auto wait = platform::delay(kLoadingMorePoll);
    co_await platform::guarded(life, std::move(wait));
  }
}

Task<void> ChatScreenController::scrollToMessage(std::string id, std::optional<Timestamp> createdAt) {
  if (jumpInProgress_) co_return;
  auto life = alive();
  if (container_.read(hiddenMessagesProvider(conversationId_)).contains(id)) {
    toast(ChatToastKind::plain, hungarian_ ? "Ez az üzenet rejtve van ezen az eszközön" : "That message is hidden on this device");
    co_return;
  }
  jumpInProgress_ = true;
  struct End {
    ChatScreenController* self;
    std::weak_ptr<void> life;
    ~End() {
      if (!life.expired()) self->jumpInProgress_ = false;
    }
  } end{this, life};
  if (!createdAt) {
    if (auto db = container_.read(localDbInputProvider)) {
      auto load = db->loadMessageById(id);
      auto row = co_await platform::guarded(life, std::move(load));
      if (row) {
        try {
          createdAt = Message::fromJson(*row).createdAt;
        } catch (const std::exception&) {
        }
      }
    }
  }
  auto settle = waitForLoadingMore();
  co_await platform::guarded(life, std::move(settle));
  auto ensure = platform::state::notifierOf(container_, chatProvider(conversationId_)).ensureMessageLoaded(id, createdAt);
  const bool found = co_await platform::guarded(life, std::move(ensure));
  auto settleAgain = waitForLoadingMore();
  co_await platform::guarded(life, std::move(settleAgain));
  const auto index = chatState().messages.indexOf(id);
  if (!found || !index) {
    failJumpToMessage();
    co_return;
  }
  if (!list_ || !list_->isMessageBuilt(id)) {
    auto frame = afterNextFrame();
    co_await platform::guarded(life, std::move(frame));
    // Read again: a state published during the frame has replaced the list seen before it.
    const int count = static_cast<int>(chatState().messages.size());
    auto reveal = revealMessageInList(count, id, static_cast<int>(*index));
    const bool shown = co_await platform::guarded(life, std::move(reveal));
    if (!shown) {
      failJumpToMessage();
      co_return;
    }
  }
  if (!list_ || !list_->isMessageBuilt(id)) {
    failJumpToMessage();
    co_return;
  }
  list_->revealMessage(id, 0.35, std::chrono::milliseconds(0));
  highlightMessage(id);
}

Task<bool> ChatScreenController::revealMessageInList(int count, std::string id, int indexHint) {
  auto life = alive();
  if (!metrics() || !list_) co_return false;
  if (list_->isMessageBuilt(id)) co_return true;
  // A list that can place the row itself goes straight there and builds it at its next layout;
  // the walk below is the fallback. A walk step would cancel that placement, and the idle after
  // a frame can come before the list has laid out (a loaded machine): a placed row is waited
  // for, placed again each pass, never walked to.
  bool placed = list_->jumpToMessage(id, 0.35);
  for (int pass = placed ? 1 : 0; pass < kRevealPasses; ++pass) {
    auto frame = afterNextFrame();
    co_await platform::guarded(life, std::move(frame));
    const auto m = metrics();
    if (!m || !list_) co_return false;
    if (list_->isMessageBuilt(id)) co_return true;
    if (placed && (placed = list_->jumpToMessage(id, 0.35))) {
      auto wait = platform::delay(kLoadingMorePoll);
      co_await platform::guarded(life, std::move(wait));
      if (!list_) co_return false;
      if (list_->isMessageBuilt(id)) co_return true;
      continue;
    }
    if (m->maxExtent <= 0) {
      auto wait = platform::delay(kLoadingMorePoll);
      co_await platform::guarded(life, std::move(wait));
      continue;
    }
    const MessageList& messages = chatState().messages;
    const auto j = messages.indexOf(id);
    const int n = messages.empty() ? count : static_cast<int>(messages.size());
    double target;
    if (pass % 10 == 0) {
      target = estimateOffsetForMessageIndex(n, j ? static_cast<int>(*j) : indexHint, m->maxExtent,
                                             chatState().loadingMore);
    } else {
      std::vector<int> built;
      for (std::size_t i = 0; i < messages.size(); ++i)
        if (list_->isMessageBuilt(messages[i].id)) built.push_back(static_cast<int>(i));
      const int sign = scrollSignTowardMessage(j ? static_cast<int>(*j) : -1, static_cast<int>(messages.size()), built);
      if (sign == 0) break;
      target = std::clamp(m->offset + sign * 0.92 * m->viewportExtent, 0.0, m->maxExtent);
    }
    if (std::abs(target - m->offset) < 1) {
      if (pass >= 3) break;
      target = m->offset >= m->maxExtent / 2 ? 0 : m->maxExtent;
    }
    list_->jumpTo(target);
  }
  co_return list_ && list_->isMessageBuilt(id);
}

void ChatScreenController::failJumpToMessage() {
  scrollToBottom(false);
  toast(ChatToastKind::plain, hungarian_ ? "Az eredeti üzenet nem található" : "Couldn't find the original message");
}

void ChatScreenController::highlightMessage(const std::string& id) {
  highlightedId_ = id;
  changed();
  highlightTimer_ = platform::Timer::once(kHighlight, [this, id] {
    if (highlightedId_ != id) return;
    highlightedId_.reset();
    changed();
  });
}

Task<void> ChatScreenController::ensureSpeakingMessageVisible(std::string id) {
  if (!shouldStickToBottom()) co_return;
  auto life = alive();
  const MessageList& messages = chatState().messages;
  const auto index = messages.indexOf(id);
  if (!index) co_return;
  auto reveal = revealMessageInList(static_cast<int>(messages.size()), id, static_cast<int>(*index));
  const bool built = co_await platform::guarded(life, std::move(reveal));
  if (built && list_) list_->revealMessage(id, 0.45, std::chrono::milliseconds(220));
}

// ---- selection, reply, edit ------------------------------------------------------------

void ChatScreenController::toggleSelect(const std::string& id) {
  const MessageList& messages = chatState().messages;
  const auto at = messages.indexOf(id);
  if (!at) {
    // A selected id whose message left the list can still be taken out.
    if (selection_.contains(id)) {
      Message gone;
      gone.id = id;
      selection_.toggle(gone);
      changed();
    }
    return;
  }
  if (selection_.toggle(messages[*at])) changed();
}

void ChatScreenController::selectMessage(const Message& m) {
  if (selection_.add(m)) changed();
}

void ChatScreenController::exitSelection() {
  if (selection_.clear()) changed();
}

Task<void> ChatScreenController::deleteSelected() {
  auto life = alive();
  const std::string self = me();
  auto candidates = selectionDeleteCandidates(chatState().messages, selection_, self);
  if (candidates.empty() || self.empty()) {
    exitSelection();
    co_return;
  }
  const SelectionDeleteScope scope = selectionDeleteScope(candidates, self);
  const auto texts = deleteDialogTexts(hungarian_);
  ChatDeleteDialog dialog{texts.title, selectionDeleteMessage(scope, candidates.size(), hungarian_), texts.confirm,
                          texts.cancel, {}};
  {
    const auto conversation = container_.read(conversationByIdProvider(conversationId_));
    std::optional<std::string> partnerName;
    if (conversation && conversation->type != "group") {
      for (const auto& uid : conversation->members) {
        if (uid == self) continue;
        if (auto u = container_.read(userByIdProvider(uid))) partnerName = u->displayName;
        break;
      }
    }
    dialog.audience = deleteAudienceHeader(scope == SelectionDeleteScope::forMeOnly, true, conversation, self,
                                           partnerName, hungarian_);
  }
  if (!hooks_.confirmDelete) co_return;
  auto ask = hooks_.confirmDelete(std::move(dialog));
  const auto answer = co_await platform::guarded(life, std::move(ask));
  if (!answer || !*answer) co_return;
  exitSelection();
  auto& chat = platform::state::notifierOf(container_, chatProvider(conversationId_));
  for (const Message& m : candidates) {
    try {
      auto del = chat.deleteMessage(m.id);
      co_await platform::guarded(life, std::move(del));
    } catch (const platform::OwnerGone&) {
      throw;
    } catch (const std::exception&) {
      // One failure does not stop the others; the list shows what the controller holds.
    }
  }
}

void ChatScreenController::forwardSelected() {
  auto candidates = selectionForwardCandidates(chatState().messages, selection_);
  if (candidates.empty()) return;
  exitSelection();
  if (hooks_.openForward) hooks_.openForward(std::move(candidates));
}

void ChatScreenController::setReplyTo(std::optional<Message> m) {
  replyTo_ = std::move(m);
  if (replyTo_) editing_.reset();
  changed();
}

void ChatScreenController::setEditing(std::optional<Message> m) {
  editing_ = std::move(m);
  if (editing_) replyTo_.reset();
  changed();
}

ReadAloudSwitches ChatScreenController::readAloudSwitches() const {
  return hooks_.readAloudSwitches ? hooks_.readAloudSwitches() : ReadAloudSwitches{};
}

void ChatScreenController::onReadAloudTap(const Message& tapped, bool group) {
  auto messages = readAloudTapMessages(tapped, chatState().messages, readAloudSwitches());
  if (messages.empty() || !hooks_.speakMessages) return;
  tasks_.spawn(hooks_.speakMessages(std::move(messages), group, true));
}

void ChatScreenController::maybeAutoReadIncoming(const Message& m, bool group, const std::string& me) {
  if (!hooks_.speakMessages || !readAloudAutoAccepts(m, readAloudSwitches(), me)) return;
  auto step = [life = alive(), speak = hooks_.speakMessages, m, group] { return speakIfAlive(life, speak, m, group); };
  tasks_.spawn(autoReadChain_.run(std::move(step)));
}

Task<void> ChatScreenController::handleSharedMediaAction(std::string messageId) {
  auto life = alive();
  auto jump = scrollToMessage(messageId);
  co_await platform::guarded(life, std::move(jump));
  const MessageList& messages = chatState().messages;
  const auto at = messages.indexOf(messageId);
  if (at && !messages[*at].deleted) {
    setReplyTo(messages[*at]);
    co_return;
  }
  toast(ChatToastKind::plain, hungarian_ ? "Az eredeti üzenet nem található" : "Couldn't find the original message");
}

Task<void> ChatScreenController::openSearchResult(std::optional<Message> message, std::optional<std::string> messageId) {
  auto life = alive();
  if (message) {
    auto jump = scrollToMessage(message->id, message->createdAt);
    co_await platform::guarded(life, std::move(jump));
  } else if (messageId) {
    auto jump = scrollToMessage(*messageId);
    co_await platform::guarded(life, std::move(jump));
  }
}

void ChatScreenController::onKittenPaw() {
  kittenPawTimer_.cancel();
  kittenPawReveal_ = true;
  changed();
  kittenPawTimer_ = platform::Timer::once(std::chrono::seconds(6), [this] {
    kittenPawReveal_ = false;
    changed();
  });
}

}  // namespace vantrel
