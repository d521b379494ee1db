#pragma once
// The state and lifecycle of the open chat screen, without its widgets: the claim on the open
// conversation, what each change of the chat state does to the list (follow the newest end,
// count unseen incoming messages, play the enter animation and the effects), the scroll chrome,
// the new-messages divider, jumping to a message and highlighting it, selection, the reply and
// edit targets, and the pet paw reveal. The message list widget is reached through
// ChatListSurface; toasts, dialogs and redraws through ChatScreenHooks.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "application/core/chat/chat_state.h"
#include "application/core/chat/chat_visibility.h"
#include "application/core/chat/screen/chat_message_effects.h"
#include "application/core/chat/screen/chat_read_aloud.h"
#include "application/core/chat/screen/chat_screen_rules.h"
#include "application/core/chat/screen/chat_selection.h"
#include "application/models/social/conversation.h"
#include "platform/async/guarded.h"
#include "platform/async/serial_queue.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/state/provider_container.h"

namespace vantrel {

// The scroll chrome: scroll-down button with its count, and the floating date label.
struct ScrollChromeState {
  bool showScrollDown = false;
  int unreadBelow = 0;
  bool floatingDateVisible = false;
  std::optional<std::string> floatingDateLabel;
  bool operator==(const ScrollChromeState&) const = default;
};

// What the message list widget offers the screen: the reversed list's scroll position and the
// rows it has built. Offsets as in ChatScrollMetrics (newest end at the minimum extent).
class ChatListSurface {
 public:
  virtual ~ChatListSurface() = default;
  virtual std::optional<ChatScrollMetrics> metrics() const = 0;  // none while not attached
  // Whether the row of this message (by id or clientSendId) is built and laid out.
  virtual bool isMessageBuilt(const std::string& id) const = 0;
  virtual void jumpTo(double offset) = 0;
  virtual void animateTo(double offset, std::chrono::milliseconds duration) = 0;  // ease-out cubic
  // Brings a built row into view; alignment 0 at the newest edge .. 1 at the oldest edge.
  virtual void revealMessage(const std::string& id, double alignment, std::chrono::milliseconds duration) = 0;
  // Ids of the laid-out message rows whose bottom edge reaches below the line 8 px under the
  // list's top, topmost first: what the floating date label names. Empty when nothing is laid
  // out, and the label falls back to the estimate from the scroll fraction.
  virtual std::vector<std::string> messageIdsFromTop() const { return {}; }
  // Puts a loaded message's row in view at `alignment` whether or not it is built, when the list
  // knows where it lies (it measures the rows around it first). False: the caller walks there.
  virtual bool jumpToMessage(const std::string& /*id*/, double /*alignment*/) { return false; }
};

enum class ChatToastKind { plain, info, success, error };

struct ChatDeleteDialog {
  std::string title, message, confirm, cancel;
  DeleteAudience audience;
};

// The screen's side: redraws and the shared UI kit.
struct ChatScreenHooks {
  std::function<void()> changed;  // screen state other than the chrome changed
  std::function<void(const ScrollChromeState&)> chromeChanged;
  std::function<void(ChatToastKind, const std::string&)> toast;
  std::function<void(const ChatEffectsToPlay&)> playEffects;
  // true confirm, false cancel, none dismissed.
  std::function<platform::Task<std::optional<bool>>(ChatDeleteDialog)> confirmDelete;
  std::function<void(std::vector<Message>)> openForward;
  // A message became freshly arrived (its row may already be bound without knowing it).
  std::function<void(const std::string& id)> enterAnimationAdded;
  // Reading aloud: the switches at the moment of use, and the read-aloud service's queueing
  // (messages in speaking order; replace drops what is queued).
  std::function<ReadAloudSwitches()> readAloudSwitches;
  std::function<platform::Task<void>(std::vector<Message>, bool group, bool replace)> speakMessages;
  // Whether heavy work waits (a share being routed): a resume then skips the reload and the
  // media offers, and so does a focus gain for the offers.
  std::function<bool()> deferHeavyWork;
  // The clipboard picture and recent screenshot offers are looked at again.
  std::function<void()> refreshMediaOffers;
};

class ChatScreenController {
 public:
  static constexpr auto kHighlight = std::chrono::milliseconds(1400);
  static constexpr auto kDividerFade = std::chrono::milliseconds(240);
  static constexpr auto kFloatingDateHide = std::chrono::milliseconds(900);
  static constexpr auto kScrollToBottomAnimation = std::chrono::milliseconds(280);
  static constexpr auto kLoadingMorePoll = std::chrono::milliseconds(16);
  static constexpr int kRevealPasses = 40;

  // Open: claims the conversation and binds the listeners; the first-frame steps follow.
  ChatScreenController(platform::state::ProviderContainer& container, std::string conversationId,
                       ChatListSurface* list, ChatScreenHooks hooks, bool hungarian = false);
  ~ChatScreenController();  // close
  ChatScreenController(const ChatScreenController&) = delete;
  ChatScreenController& operator=(const ChatScreenController&) = delete;

  const std::string& conversationId() const { return conversationId_; }
  bool hungarian() const { return hungarian_; }

  // Lifecycle.
  void onAppLifecycle(AppLifecycle state);
  void onWindowFocusChanged(bool focused);

  // Scrolling, called by the list.
  void onScroll();
  // A user scroll step toward older (delta > 0) or newer messages; the end of a scroll.
  void onUserScrollDelta(double delta);
  void onScrollEnd();
  void scrollToBottom(bool animated = true);
  void scheduleScrollToBottom(bool animated, bool force = false, int frames = 1);
  const ScrollChromeState& scrollChrome() const { return chrome_; }
  bool isNearBottom() const { return chatIsNearBottom(metrics()); }
  bool shouldStickToBottom() const { return chatShouldStickToBottom(metrics(), chrome_.showScrollDown); }
  bool loadMoreInFlight() const { return loadMoreInFlight_; }

  // The list items.
  bool shouldAnimateEnter(const Message& m) const;
  const std::optional<std::string>& highlightedId() const { return highlightedId_; }
  const std::optional<std::string>& dividerAnchorId() const { return dividerAnchorId_; }
  bool dividerVisible() const { return dividerVisible_; }
  int dividerUnreadCount() const { return dividerUnreadCount_; }
  // The jump-to-unread chip: shown while the scroll-down button is, with an anchor and a count.
  bool showJumpToUnread() const;

  // Divider.
  void syncNewMessagesDivider();

  // Jump to a message (a reply quote, the pinned banner, a search result, the unread chip).
  platform::Task<void> scrollToMessage(std::string id, std::optional<Timestamp> createdAt = std::nullopt);
  bool jumpInProgress() const { return jumpInProgress_; }
  void highlightMessage(const std::string& id);
  // The message being read aloud changed: glide to it, only when at the newest end.
  platform::Task<void> ensureSpeakingMessageVisible(std::string id);

  // Selection.
  const ChatSelection& selection() const { return selection_; }
  void toggleSelect(const std::string& id);
  void selectMessage(const Message& m);
  void exitSelection();
  platform::Task<void> deleteSelected();
  void forwardSelected();

  // Reply and edit targets: setting one clears the other.
  void setReplyTo(std::optional<Message> m);
  void setEditing(std::optional<Message> m);
  const std::optional<Message>& replyTo() const { return replyTo_; }
  const std::optional<Message>& editing() const { return editing_; }

  // A reply request from the media viewer or grid: jump to the message, then reply to it.
  platform::Task<void> handleSharedMediaAction(std::string messageId);
  // The in-chat search's result: a message (jump by id and time) or a bare message id.
  platform::Task<void> openSearchResult(std::optional<Message> message, std::optional<std::string> messageId);

  // A tap on a bubble while reading aloud is in force: that message and every newer one.
  void onReadAloudTap(const Message& tapped, bool group);

  // The pet danger panel's paw: reveals every pet for 6 s.
  void onKittenPaw();
  bool kittenPawReveal() const { return kittenPawReveal_; }

 private:
  void bindChatListeners();
  void onChatStateChanged(const ChatState* prev, const ChatState& next);
  void handleMessageListUpdate(const ChatState* prev, const ChatState& next, bool handledBefore);
  void onConversationUnreadChanged(const std::optional<Conversation>* prev, const std::optional<Conversation>& next);
  void deferWhileAlive(std::function<void()> fn);
  void scrollToBottomAfterFrames(bool animated, bool force, int remembered, int left);
  platform::Task<void> requestLoadMore();
  platform::Task<void> resumed(bool reloadLatest);
  bool heavyWorkDeferred() const { return hooks_.deferHeavyWork && hooks_.deferHeavyWork(); }
  void refreshMediaOffers() const;
  platform::Task<void> waitForLoadingMore();
  platform::Task<bool> revealMessageInList(int count, std::string id, int indexHint);
  void failJumpToMessage();
  void showNewMessagesDivider(const std::string& anchor);
  void hideNewMessagesDivider();
  void updateFloatingDateLabel();
  void patchScrollChrome(const std::function<void(ScrollChromeState&)>& change);
  void trackBubbleEnterAnimations(const MessageList& prev, const MessageList& next);
  void maybeTriggerMessageEffects(const Message& m);
  void maybeAutoReadIncoming(const Message& m, bool group, const std::string& me);
  ReadAloudSwitches readAloudSwitches() const;
  bool chatIsForeground() const;
  std::optional<ChatScrollMetrics> metrics() const { return list_ ? list_->metrics() : std::nullopt; }
  const ChatState& chatState() const;
  std::string me() const;
  void changed() const;
  void toast(ChatToastKind kind, const std::string& text) const;
  std::weak_ptr<void> alive() const { return life_.token(); }

  platform::state::ProviderContainer& container_;
  std::string conversationId_;
  ChatListSurface* list_;
  ChatScreenHooks hooks_;
  bool hungarian_;

  int scrollAwayCount_ = 0;
  int visibilityClaim_ = 0;
  bool loadMoreInFlight_ = false;
  std::optional<Message> replyTo_, editing_;
  ScrollChromeState chrome_;
  std::optional<std::string> dividerAnchorId_;
  bool dividerVisible_ = false;
  int dividerUnreadCount_ = 0;
  platform::Timer dividerHideTimer_;
  std::optional<std::string> highlightedId_;
  platform::Timer highlightTimer_;
  ChatSelection selection_;
  bool jumpInProgress_ = false;
  bool initialLoadHandled_ = false;
  std::set<std::string> enterAnimationIds_;
  platform::Timer floatingDateHideTimer_;
  ChatEffectsTracker effects_;
  bool kittenPawReveal_ = false;
  platform::Timer kittenPawTimer_;
  platform::SerialQueue autoReadChain_;  // automatic readings, one after another in arrival order
  platform::SubscriptionBag subscriptions_;
  platform::Lifetime life_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
