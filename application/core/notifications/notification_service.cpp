/*
 * Turns arriving messages and reactions into notifications, and activated notifications back into
 * opened screens. bindIncomingMessages listens to the message store; an arrival that passes the
 * checks ends in showMessageNotification, which tries Postal first and then the desktop service.
 * Nothing is shown until ensureReady has initialized the desktop service successfully. Work in
 * flight carries a token of binding_, which unbinding or binding again replaces or drops. In the
 * other direction, dispatchNotificationPayload calls the handler bound for the payload's kind, or
 * keeps the request until one is bound.
 */
#include "application/core/notifications/notification_service.h"

#include <glib.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "application/core/chat/chat_e2e_merge.h"
#include "application/core/chat/e2e_service.h"
#include "application/core/chat/prefs/media_prefetch.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/message_store.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/users_notifier.h"
#include "application/core/local_db/local_db.h"
#include "application/core/notifications/lomiri_notification_service.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/shell/window_focus.h"
#include "application/core/notifications/notification_texts.h"
#include "application/l10n/app_localizations.h"
#include "platform/async/async.h"

namespace vantrel {

using nlohmann::json;

namespace {

// A missing key and a JSON null both read as absent.
std::optional<std::string> textAt(const json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || it->is_null()) return std::nullopt;
  return it->get<std::string>();  // not a text: the event's handling ends here
}

bool hungarianOf(platform::state::ProviderContainer& c) { return c.read(appLocaleProvider) == "hu"; }

}  // namespace

NotificationService& NotificationService::instance() {
  static NotificationService service;
  return service;
}

// Runs initLocal once for all callers: the first one does the work, those arriving meanwhile wait
// on a completer, and later ones return at once.
platform::Task<void> NotificationService::ensureReady() {
  if (readyDone_) co_return;
  if (readyRunning_) {
    platform::Completer<void> waiter;
    // The task is taken before the completer moves into the list, since the local one is
    // moved-from afterwards.
    auto task = waiter.task();
    readyWaiters_.push_back(std::move(waiter));
    co_await std::move(task);
    co_return;
  }
  readyRunning_ = true;
  co_await initLocal();
  readyRunning_ = false;
  // Done means attempted, not successful: initLocal logs its failure and returns, so whether
  // notifications can be shown is told by localReady_ alone.
  readyDone_ = true;
  // The list is emptied before the loop, so a waiter that resumes during complete() cannot change
  // the vector being walked.
  auto waiters = std::exchange(readyWaiters_, {});
  for (auto& w : waiters) w.complete();
}

platform::Task<void> NotificationService::initLocal() {
  try {
    // Thrown inside the try so that a missing service ends in the same log line as a failing
    // initialize, with localReady_ left false.
    if (!desktop_) throw std::runtime_error("no desktop notification service");
    DesktopNotificationDefaults defaults;
    defaults.iconPath = defaultIconPath_;
    co_await desktop_->initialize(std::move(defaults), [](const std::optional<std::string>& payload,
                                                          const std::string& activationToken) {
      NotificationService::instance().activateNotification(payload, activationToken);
    });
    localReady_ = true;
  } catch (const std::exception& e) {
    g_message("Local notifications unavailable: %s", e.what());
  }
}

platform::Task<void> NotificationService::registerToken() {
  return registerFlight_.run([this]() -> platform::Task<void> { co_await ensureReady(); });
}

platform::Task<void> NotificationService::unregisterToken() { co_await ensureReady(); }

void NotificationService::armGrace() { graceUntil_ = platform::clock().steadyNow() + kNotifyGrace; }
// Without a deadline there is no grace, and at the exact deadline it is already over.
bool NotificationService::inGrace() const { return graceUntil_ && platform::clock().steadyNow() < *graceUntil_; }

void NotificationService::bindIncomingMessages(platform::state::ProviderContainer& container) {
  // Old subscriptions go first, so binding twice does not notify twice for one arrival. The
  // listener keeps a reference to the container, which must therefore outlive the binding.
  subscriptions_.clear();
  armGrace();
  bound_ = true;
  binding_ = std::make_unique<platform::Lifetime>();
  auto store = container.read(messageStoreProvider);
  if (!store) return;
  // Arrivals come before the store routes the event anywhere, so the stored-check below is
  // queued ahead of any write the event itself causes.
  subscriptions_.push_back(store->arrivals().listen([this, &container](const MessageArrival& a) {
    if (a.kind == MessageEventKind::created) onMessageArrival(container, a);
    else if (a.kind == MessageEventKind::reacted)
      onSocketReaction(container, a.payload, a.message ? std::optional<Message>(*a.message) : std::nullopt).detach();
  }));
}

void NotificationService::unbindIncomingMessages() {
  subscriptions_.clear();
  bound_ = false;
  // Detached notification work may still be suspended; it holds tokens of this binding, which
  // expire here.
  binding_.reset();
}

void NotificationService::updateLifecycle(AppLifecycle state) {
  // States other than resumed count as background. Each resume starts the grace again, which holds
  // back notifications for arrivals delivered right after the return.
  appInForeground_ = state == AppLifecycle::resumed;
  if (appInForeground_) armGrace();
}

void NotificationService::onMessageArrival(platform::state::ProviderContainer& c, const MessageArrival& arrival) {
  if (!binding_ || !arrival.message || !arrival.payload.is_object()) return;
  const auto raw = arrival.payload.find("message");
  if (raw == arrival.payload.end() || !raw->is_object()) return;
  const Message& message = *arrival.message;
  const auto& me = c.read(signedInUserInputProvider);
  if (!me) return;
  // The user's own messages, for instance those sent from another device, raise no notification.
  if (message.senderId == me->id) return;
  // Asked before anything writes the row: the message store (or the open chat) writes it right
  // after this, in the same dispatch.
  std::optional<platform::Task<bool>> stored;
  // Without a database the query stays empty, and notifyMessage then treats the message as new.
  if (const auto db = c.read(localDbInputProvider)) stored.emplace(db->hasMessageId(message.id));
  // Right after sign-in the people list may not have arrived yet: the event names its sender.
  std::optional<std::string> namedSender;
  if (const auto named = raw->find("sender"); named != raw->end() && named->is_object()) {
    const auto id = named->find("id");
    const auto name = named->find("displayName");
    // The name is used only when the event's sender has the message's senderId; a mismatch or a
    // wrong type leaves it out.
    if (id != named->end() && id->is_string() && id->get_ref<const std::string&>() == message.senderId &&
        name != named->end() && name->is_string())
      namedSender = name->get<std::string>();
  }
  notifyMessage(c, message, std::move(stored), std::move(namedSender), me->id).detach();
}

platform::Task<void> NotificationService::notifyMessage(platform::state::ProviderContainer& c, Message message,
                                                        std::optional<platform::Task<bool>> stored,
                                                        std::optional<std::string> namedSender, std::string meId) {
  const auto life = binding_->token();
  const std::string cid = message.conversationId;
  // Decided by how the app stood when the message came: a chat closed or the app paused while the
  // database answers does not turn a message read on screen into a notification.
  const bool suppressed = ChatVisibility::shouldSuppressMessageTray(cid) || inGrace();
  const bool foreground = appInForeground_;
  const bool alreadyStored = stored ? co_await platform::guarded(life, std::move(*stored)) : false;
  // Placed ahead of the return below, so messages that are suppressed or already stored are handed
  // to the prefetch as well.
  MediaPrefetch::instance().prefetchMessage(c.read(apiClientInputProvider), message, meId);
  if (suppressed || alreadyStored) co_return;
  // An encrypted message shows what this device can open of it, never its envelope.
  if (message.encrypted && needsE2ePayloadFallback(message)) {
    try {
      // If decrypting throws, the assignment does not happen: message stays as it arrived and the
      // preview is built from that.
      if (auto e2e = c.read(e2eServiceProvider)) message = co_await platform::guarded(life, e2e->decryptIncoming(message, cid));
    } catch (const std::exception& e) {
      g_debug("NotificationService: decrypt for preview failed: %s", e.what());
    }
  }
  const bool hu = hungarianOf(c);
  // Looked up in the lists themselves: reading the by-id providers here would make and drop an
  // element of each for every message.
  auto sender = lookupAppUser(c.read(usersProvider).valueOrNull(), message.senderId);
  // The people list wins over the name in the event; the record made here carries just an id and a
  // display name.
  if (!sender && namedSender) {
    AppUser from;
    from.id = message.senderId;
    from.displayName = std::move(*namedSender);
    sender = std::move(from);
  }
  // The list's own record, not a copy of it.
  const auto* list = c.read(conversationsProvider).valueOrNull();
  const auto conversation = list ? list->find(cid) : nullptr;
  const std::string title = notificationTitle(notificationSenderName(sender, hu), conversation.get(), hu);
  co_await platform::guarded(life, showMessageNotification(notificationPreview(message, hu), cid, title, foreground));
}

platform::Task<void> NotificationService::onSocketReaction(platform::state::ProviderContainer& c, json payload,
                                                           std::optional<Message> parsed) {
  if (!binding_ || !payload.is_object() || !payload.contains("message") || !payload["message"].is_object()) co_return;
  const auto life = binding_->token();
  const json raw = payload["message"];
  // Written before the notification checks, so the message with its new reactions is stored even
  // when no notification follows.
  if (const auto db = c.read(localDbInputProvider)) db->upsertMessages({raw}).detach();
  const Message message = parsed ? std::move(*parsed) : Message::fromJson(raw);
  const auto reactedBy = textAt(payload, "reactedBy");
  const auto emoji = textAt(payload, "emoji");
  if (!reactedBy || !emoji) co_return;
  const auto me = c.read(signedInUserInputProvider);
  // Only someone else's reaction to the signed-in user's own message goes on.
  if (!me || message.senderId != me->id || *reactedBy == me->id) co_return;
  // The reaction must be present on the message itself. If the event names user u1 and a heart but
  // the message no longer lists that pair, as after a removal, nothing is shown.
  const bool listed = std::any_of(message.reactions.begin(), message.reactions.end(), [&](const Reaction& r) {
    return r.userId == *reactedBy && r.emoji == *emoji;
  });
  if (!listed) co_return;
  const std::string cid = message.conversationId;
  if (ChatVisibility::shouldSuppressMessageTray(cid) || inGrace()) co_return;
  const bool hu = hungarianOf(c);
  const std::string reactor = notificationSenderName(c.read(userByIdProvider(*reactedBy)), hu);
  const std::string title = notificationTitle(reactor, c.read(conversationByIdProvider(cid)), hu);
  // The prefix gives reactions their own alert window: for chat c1 messages use "c1" and reactions
  // "reaction:c1", so one does not silence the other. The desktop notification id still comes from
  // the chat id alone.
  co_await platform::guarded(life, showMessageNotification(reactionNotificationBody(reactor, *emoji, hu), cid, title,
                                                          appInForeground_, "reaction:" + cid));
}

// The window runs from the last alert that sounded, as a refused call leaves the time alone. After
// a sound at 0, a call at half of kAlertWindow is silent and one at exactly kAlertWindow sounds
// again.
bool NotificationService::shouldPlayAlert(const std::string& key) {
  const auto now = platform::clock().steadyNow();
  if (auto it = lastAlertAt_.find(key); it != lastAlertAt_.end() && now - it->second < kAlertWindow) return false;
  lastAlertAt_[key] = now;
  return true;
}

platform::Task<void> NotificationService::showMessageNotification(std::string body, std::string conversationId,
                                                                  std::string title, bool appInForeground,
                                                                  std::optional<std::string> throttleKey) {
  if (!localReady_ || !desktop_) co_return;
  // Asked again because the chat may have come on screen while the caller waited for the database
  // or the decryption.
  if (ChatVisibility::shouldSuppressMessageTray(conversationId)) co_return;
  const std::string key = throttleKey.value_or(conversationId);
  // In the foreground shouldPlayAlert is not even called, so a silent notification does not use up
  // the window and the first one in the background can still sound.
  const bool silent = appInForeground || !shouldPlayAlert(key);
  // Both go to another process (Postal or the notification server) and are a peer's to choose.
  title = notificationTextWithin(title, kNotificationTitleChars);
  body = notificationTextWithin(body, kNotificationBodyChars);
  try {
    // Lomiri's Postal first; it carries no sound setting.
    if (co_await LomiriNotificationService::isAvailable()) {
      const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                              platform::clock().wallNow().time_since_epoch()).count();
      std::optional<std::string> icon;
      if (!defaultIconPath_.empty()) icon = defaultIconPath_;
      // The time makes a new id for each post: key c1 at 1700000000000000 gives
      // "c1_1700000000000000". Body and title are passed without a move because the desktop
      // fallback below still needs them.
      if (co_await LomiriNotificationService::show(body, icon, key + "_" + std::to_string(micros), title)) co_return;
      if (isUbuntuTouchSession()) {
        g_message("message Postal notify failed; skipping freedesktop fallback");
        co_return;
      }
    }
    DesktopNotification n;
    // Derived from the chat alone, so dismiss can compute the same id later without storing it.
    n.id = messageNotificationId(conversationId);
    n.summary = std::move(title);
    n.body = std::move(body);
    // Comes back through the activation callback, where a payload without a special form is taken
    // as a conversation id.
    n.payload = conversationId;
    n.iconPath = defaultIconPath_;
    n.suppressSound = silent;
    co_await desktop_->show(std::move(n));
  } catch (const std::exception& e) {
    g_message("notification failed: %s", e.what());
  }
}

void NotificationService::dismissConversationNotification(const std::string& conversationId) {
  if (conversationId.empty()) return;
  // Counted at once, before the asynchronous close, so dismissalsOf shows a dismissal as soon as
  // this call returns.
  ++dismissals_[conversationId];
  // The chat's alert history ends with the dismissal itself: a message arriving before the
  // notification server has answered the close already sounds again.
  lastAlertAt_.erase(conversationId);
  lastAlertAt_.erase("reaction:" + conversationId);
  dismiss(conversationId).detach();
}

platform::Task<void> NotificationService::dismiss(std::string conversationId) {
  co_await NotificationDismissQuietStore::markProgrammaticDismiss(conversationId);
  // A dismissal may come before anything has set up the desktop service; cancel is reached only
  // after a successful initialize.
  co_await ensureReady();
  if (!localReady_) co_return;
  try {
    co_await desktop_->cancel(messageNotificationId(conversationId));
  } catch (const std::exception& e) {
    g_message("dismiss notification failed: %s", e.what());
  }
}

int NotificationService::dismissalsOf(const std::string& conversationId) const {
  auto it = dismissals_.find(conversationId);
  return it == dismissals_.end() ? 0 : it->second;
}

void NotificationService::activateNotification(const std::optional<std::string>& payload,
                                               const std::string& activationToken) {
  // First the window, so what the payload opens shows in a window that is on screen.
  presentBoundWindow(activationToken);
  dispatchNotificationPayload(payload);
}

// Tells three payload kinds apart: one fixed word, a prefixed ticket id, and otherwise a
// conversation id. Each pending slot holds one request, so a later one of the same kind replaces
// it.
void NotificationService::dispatchNotificationPayload(const std::optional<std::string>& payload) {
  static constexpr std::string_view kTicketPrefix = "journal_ticket:";
  if (!payload || payload->empty()) return;
  if (*payload == "kitten_tracking") {
    if (onKittenTrackingOpened_) onKittenTrackingOpened_();
    else pendingKittenTracking_ = true;
    return;
  }
  // rfind from position 0 is a prefix test: "journal_ticket:42" gives id "42", and the bare prefix
  // is ignored rather than opened as a conversation.
  if (payload->rfind(kTicketPrefix, 0) == 0) {
    const std::string id = payload->substr(kTicketPrefix.size());
    if (id.empty()) return;
    if (onJournalTicketOpened_) onJournalTicketOpened_(id);
    else pendingJournalTicketId_ = id;
    return;
  }
  NotificationDismissQuietStore::markProgrammaticDismiss(*payload).detach();
  if (onConversationOpened_) onConversationOpened_(*payload);
  else pendingConversationId_ = *payload;
}

void NotificationService::bindConversationOpened(std::function<void(const std::string&)> handler) {
  onConversationOpened_ = std::move(handler);
  if (onConversationOpened_ && pendingConversationId_) {
    // The pending id is cleared before the handler runs, so a handler that binds again does not
    // open the same conversation twice. Binding an empty handler leaves it pending.
    const std::string id = *std::exchange(pendingConversationId_, std::nullopt);
    onConversationOpened_(id);
  }
}

void NotificationService::bindKittenTrackingOpened(std::function<void()> handler) {
  onKittenTrackingOpened_ = std::move(handler);
  // The order of the test matters: with an empty handler the exchange is not evaluated and the
  // pending flag survives.
  if (onKittenTrackingOpened_ && std::exchange(pendingKittenTracking_, false)) onKittenTrackingOpened_();
}

void NotificationService::bindJournalTicketOpened(std::function<void(const std::string&)> handler) {
  onJournalTicketOpened_ = std::move(handler);
  if (onJournalTicketOpened_ && pendingJournalTicketId_) {
    const std::string id = *std::exchange(pendingJournalTicketId_, std::nullopt);
    onJournalTicketOpened_(id);
  }
}

// Pending requests are kept, and payloads dispatched after this are stored until handlers are
// bound again.
void NotificationService::clearNavigationHandlers() {
  onConversationOpened_ = nullptr;
  onKittenTrackingOpened_ = nullptr;
  onJournalTicketOpened_ = nullptr;
}

// Returns the shared instance to its unbound, uninitialized state, including the process-wide
// Postal answer. The desktop service and the default icon path stay, so a following ensureReady
// initializes with them again.
void NotificationService::resetForTesting() {
  LomiriNotificationService::resetForTesting();
  subscriptions_.clear();
  bound_ = false;
  binding_.reset();
  localReady_ = readyDone_ = readyRunning_ = false;
  readyWaiters_.clear();
  appInForeground_ = true;
  lastAlertAt_.clear();
  graceUntil_.reset();
  dismissals_.clear();
  clearNavigationHandlers();
  pendingConversationId_.reset();
  pendingKittenTracking_ = false;
  pendingJournalTicketId_.reset();
}

}  // namespace vantrel
