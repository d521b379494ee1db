// Realtime events, receipts, read marking and end-to-end resolution of one conversation.
#include <glib.h>

#include <algorithm>

#include "application/core/errors/app_errors.h"
#include "application/core/chat/chat_controller.h"
#include "application/core/chat/chat_controller_internal.h"
#include "application/core/chat/chat_e2e_merge.h"
#include "application/core/chat/chat_visibility.h"
#include "application/core/chat/delete_message_scope.h"
#include "application/core/chat/e2e_service.h"
#include "application/core/chat/outbox_service.h"
#include "application/core/chat/previews/reply_preview.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/message_store.h"
#include "application/core/data/pending_incoming_decrypt_notifier.h"
#include "application/core/transport/socket_service.h"
#include "application/core/shell/window_focus.h"

namespace vantrel {

using nlohmann::json;
using platform::Task;
using chatjson::objectAt;
using chatjson::textAt;


namespace {


// Makes receipts idempotent: addReceipts skips a message that already lists this user, so a
// repeated event neither adds a second entry nor moves the first time.
bool hasReceipt(const std::vector<Receipt>& list, const std::string& userId) {
  return std::any_of(list.begin(), list.end(), [&](const Receipt& r) { return r.userId == userId; });
}

// Two empty optionals count as equal, and one empty against one filled as different. Otherwise the
// serialized forms are compared.
bool sameJson(const auto& a, const auto& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || a->toJson() == b->toJson();
}

}  // namespace

// Both handlers capture a bare this, so the entries in subscriptions_ must not outlive the
// controller. Without a socket only the store route is added.
void ChatController::subscribe() {
  // The store reads every message event once and hands this conversation's events here.
  auto store = container_->read(messageStoreProvider);
  subscriptions_.add(store->route(conversationId_, [this](const MessageEvent& e) { onStoreEvent(e); }));
  if (socket_) subscriptions_.add(socket_->connectedChanges().listen([this](bool up) { onConnectionState(up); }));
}

// New, edited and reacted messages may need decryption, so they run as detached coroutines that
// nobody awaits. They take the message and the raw JSON by value, which keeps both in the
// coroutine frame after the event is gone. Deletions and receipts are applied before this call
// returns.
void ChatController::onStoreEvent(const MessageEvent& e) {
  switch (e.kind) {
    case MessageEventKind::created:
      onMessageNew(*e.message, e.raw()).detach();
      break;
    case MessageEventKind::edited:
      onMessageChanged(*e.message, e.raw(), true).detach();
      break;
    case MessageEventKind::reacted:
      onMessageChanged(*e.message, e.raw(), false).detach();
      break;
    case MessageEventKind::deleted:
      onMessageDeleted(e.payload);
      break;
    case MessageEventKind::read:
      onReceiptRead(e.payload);
      break;
    case MessageEventKind::delivered:
      onReceiptDelivered(e.payload);
      break;
  }
}

// Sorts a new message into one of five cases: from someone else, own but cancelled, own and
// already listed, own with a waiting bubble, or own with neither. Apart from the cancelled case,
// each resolves the text, stores the row, updates the list and then asks for read marking.
Task<void> ChatController::onMessageNew(Message m, json raw) {
  auto a = alive();
  if (m.conversationId != conversationId_) co_return;
  const std::string me = meId();
  auto e2e = container_->read(e2eServiceProvider);
  // While the own id is unknown the message is treated as incoming, because no bubble could be
  // matched to it.
  if (me.empty() || m.senderId != me) {
    const bool encrypted = m.encrypted;
    auto& decrypting = platform::state::notifierOf(*container_, pendingIncomingDecryptProvider);
    if (encrypted) decrypting.hold(conversationId_, m.senderId);
    auto conv = conversation();
    // Key material is synced before the first attempt only when the conversation is already known
    // to be encrypted. Other cases get their sync below, if the first attempt leaves the message
    // unresolved.
    if (conv && conv->e2eEnabled && encrypted) {
      auto sync = e2e->syncE2eForConversation(conversationId_);
      co_await std::move(sync);
      if (!a.ok(this)) co_return;
    }
    auto first = resolveE2eMessage(m);
    Message resolved = co_await std::move(first);
    if (!a.ok(this)) co_return;
    // One second attempt after a fresh sync. What still fails is shown as it is and left to the
    // retry timer.
    if (needsE2eDecryptRetryFor(resolved)) {
      auto sync = e2e->syncE2eForConversation(conversationId_);
      co_await std::move(sync);
      if (!a.ok(this)) co_return;
      auto again = resolveE2eMessage(resolved);
      resolved = co_await std::move(again);
      if (!a.ok(this)) co_return;
    }
    storeRow(storageRowForMessage(resolved, raw));
    upsert(resolved);
    // Must follow upsert: scheduleDecryptRetry scans the published list and sets no timer if it
    // finds nothing to retry there.
    if (needsE2eDecryptRetryFor(resolved)) scheduleDecryptRetry();
    // Tests the flag copied from the incoming message, the same one that decided the hold, not the
    // flag of the resolved copy.
    if (encrypted) platform::state::notifierOf(*container_, pendingIncomingDecryptProvider).release(conversationId_, m.senderId);
    prefetchMedia({resolved});
  } else if (m.clientSendId && cancelledSends_.count(*m.clientSendId)) {
    storeRow(raw);  // deleted here while it was being sent: kept as the server sent it, not shown
    co_return;
  } else if (auto entry = findById(m.id)) {
    auto t = resolveE2eMessage(m, cleartextPayloadFromMessage(*entry), entry->text);
    Message resolved = co_await std::move(t);
    if (!a.ok(this)) co_return;
    // A listed entry that is already readable must not be overwritten by a copy that still lacks
    // its payload.
    if (needsE2ePayloadFallback(resolved) && !needsE2ePayloadFallback(*entry))
      resolved = preserveResolvedFromPrior(resolved, *entry, m);
    storeRow(storageRowForMessage(resolved, raw));
    upsert(resolved);
  } else {
    const auto& list = state().messages;
    // A pending bubble still carries its temporary id, so it cannot be found by the server id. A
    // negative index means that no bubble matches.
    const int idx = findPendingTempIndexForConfirmed(list, me, m);
    if (idx >= 0) {
      // Copied out of the list, because the list can be published anew during the wait below and
      // the reference would no longer be good.
      const Message bubble = list[static_cast<std::size_t>(idx)];
      auto t = resolveE2eMessage(m, cleartextPayloadFromMessage(bubble), bubble.text);
      Message resolved = co_await std::move(t);
      if (!a.ok(this)) co_return;
      storeRow(storageRowForMessage(resolved, raw));
      // A plain upsert would leave the bubble beside the confirmed message. This call swaps one
      // for the other and wakes edits waiting for the server id.
      finalizeWithServerMessage(bubble.id, resolved);
    } else {
      auto t = resolveE2eMessage(m);
      Message resolved = co_await std::move(t);
      if (!a.ok(this)) co_return;
      storeRow(storageRowForMessage(resolved, raw));
      upsert(resolved);
    }
  }
  markReadSoon();
}

// Serves edits and reactions alike: resolve again, store, then update the list. The flag matters
// only at the end, where an edit that is still unreadable asks for a retry and a reaction does
// not.
Task<void> ChatController::onMessageChanged(Message m, json raw, bool edited) {
  auto a = alive();
  if (m.conversationId != conversationId_) co_return;
  auto t = resolveE2eMessage(m);
  Message resolved = co_await std::move(t);
  if (!a.ok(this)) co_return;
  storeRow(storageRowForMessage(resolved, raw));
  upsert(resolved);
  if (edited && resolved.encrypted && needsE2ePayloadFallback(resolved)) scheduleDecryptRetry();
}

// The raw row is stored before decryption starts, so it is handed over even if the controller
// stops during the wait. An answer without a text conversationId reads as empty and fails the
// comparison.
Task<void> ChatController::ingestServerMessage(json raw) {
  auto a = alive();
  if (textAt(raw, "conversationId") != conversationId_) co_return;
  storeRow(raw);
  auto t = resolveE2eMessage(Message::fromJson(raw));
  Message resolved = co_await std::move(t);
  if (a.ok(this)) upsert(resolved);
}

// Acts only on messages in the list. A deletion that concerns this user alone takes the entry out;
// any other leaves a tombstone in its place and stores a row reduced to identity, time and the
// deleted flag, without the old content.
void ChatController::onMessageDeleted(const json& p) {
  if (textAt(p, "conversationId") != conversationId_) return;
  const std::string id = textAt(p, "messageId");
  auto msg = findById(id);
  if (id.empty() || !msg) return;
  const std::string me = meId();
  if (!me.empty() && deletesMessageForMeOnly(*msg, me)) {
    removeMessageLocally(id);
    return;
  }
  replaceInPlace(tombstoneOf(*msg));
  storeRow(json{{"id", msg->id},
                {"conversationId", msg->conversationId},
                {"senderId", msg->senderId},
                {"type", "text"},
                {"deleted", true},
                {"createdAt", formatIsoTime(msg->createdAt)}});
}

// Own receipts are ignored. The limit is a time, not a list position: with messages at 10:00,
// 10:05 and 10:09 and untilMessageId naming the second, the first two qualify. If the id is absent
// or not in the list there is no limit, and each own message qualifies.
void ChatController::onReceiptRead(const json& p) {
  if (textAt(p, "conversationId") != conversationId_) return;
  const std::string userId = textAt(p, "userId");
  const std::string me = meId();
  if (me.empty() || userId.empty() || userId == me) return;
  std::optional<Timestamp> limit;
  if (auto until = textAt(p, "untilMessageId"); !until.empty())
    if (auto m = findById(until)) limit = m->createdAt;
  // A missing or unreadable time falls back to the moment of arrival.
  const Timestamp at = parseIsoTime(textAt(p, "at")).value_or(now());
  addReceipts(&Message::readBy, userId, at, [&](const Message& m) { return !limit || m.createdAt <= *limit; });
}

// Unlike a read receipt this one has no upper limit, so each own message that lacks the user's
// entry gains one.
void ChatController::onReceiptDelivered(const json& p) {
  // A receipt that names its conversation concerns that conversation only.
  const std::string conv = textAt(p, "conversationId");
  if (!conv.empty() && conv != conversationId_) return;
  const std::string userId = textAt(p, "userId");
  const std::string me = meId();
  if (me.empty() || userId.empty() || userId == me) return;
  const Timestamp at = parseIsoTime(textAt(p, "at")).value_or(now());
  addReceipts(&Message::deliveredTo, userId, at, [](const Message&) { return true; });
}

// The member pointer picks the list to extend, readBy or deliveredTo. Changes are collected first
// and applied to a copy of the list afterwards, so the published list is not altered while it is
// being walked.
void ChatController::addReceipts(std::vector<Receipt> Message::*receipts, const std::string& userId, Timestamp at,
                                 const std::function<bool(const Message&)>& applies) {
  // Only the messages that gain the receipt get a new entry; every other row stays shared.
  const std::string me = meId();
  const MessageList& current = state().messages;
  std::vector<std::pair<std::size_t, MessagePtr>> updates;
  for (auto it = current.begin(); it != current.end(); ++it) {
    const Message& m = *it;
    if (m.senderId != me || hasReceipt(m.*receipts, userId) || !applies(m)) continue;
    // Published entries are shared, so the receipt goes into a copy of the message.
    auto next = std::make_shared<Message>(m);
    ((*next).*receipts).push_back(Receipt{userId, at});
    // The index stays valid for the second pass, since replacing an entry moves no other.
    updates.emplace_back(it.index(), std::move(next));
  }
  // An event that adds nothing causes no copy of the list and no publish.
  if (updates.empty()) return;
  MessageList list = current;
  MessageChanges changes;
  for (auto& [i, m] : updates) {
    // The id has to be read before the next statement moves the pointer away.
    changes.changed.push_back(m->id);
    list.replace(i, std::move(m));
  }
  publish(std::move(list), std::move(changes));
}

void ChatController::onConnectionState(bool connected) {
  if (!connected) return;
  auto t = afterReconnect(alive());
}

// The reload is started first but awaited last, so the outbox flush and the read mark do not wait
// for it to finish.
Task<void> ChatController::afterReconnect(Alive a) {
  auto reload = reloadThenRetry(a);
  if (auto service = container_->read(outboxServiceProvider)) auto f = service->flush();
  markReadSoon();
  co_await std::move(reload);
}

// Foreground and focus are checked when the call is made, not when the timer fires. Each accepted
// call puts a new timer in markReadTimer_ in place of the former one.
void ChatController::markReadSoon() {
  if (!container_) return;
  const bool focused = container_->read(windowFocusedProvider);
  if (!ChatVisibility::isConversationForeground(conversationId_, focused)) return;
  markReadTimer_ = platform::Timer::once(kMarkReadDebounce, [this, a = alive()] {
    if (!a.ok(this)) return;
    auto t = markReadNow(a);
  });
}

// The conversation list is refreshed after the acknowledgement. Errors are dropped, so a failed
// attempt stays silent and the next call to markReadSoon starts another.
Task<void> ChatController::markReadNow(Alive a) {
  try {
    if (!socket_) co_return;
    auto emit = socket_->emitWithAck("receipt:read", json{{"conversationId", conversationId_}});
    co_await std::move(emit);
    if (!a.ok(this)) co_return;
    auto refresh = platform::state::notifierOf(*container_, conversationsProvider).refreshList();
    co_await std::move(refresh);
  } catch (...) {
  }
}

// ---- end-to-end resolution -------------------------------------------------------------

Task<Message> ChatController::resolveE2eMessage(Message message, std::optional<json> fallbackPayload,
                                                std::optional<std::string> fallbackPlaintext) {
  // Fills a message from three sources in order: decryption, then the fallback payload if the
  // content is still lacking, then the fallback text if the text is still empty. A message that is
  // clear or already resolved skips all three and only gets its reply preview. Callers check their
  // own guard after the wait, as a stopped controller returns the message early.
  auto a = alive();
  if (message.encrypted && needsE2ePayloadFallback(message)) {
    auto e2e = container_->read(e2eServiceProvider);
    auto t = e2e->decryptIncoming(message, conversationId_);
    message = co_await std::move(t);
    if (!a.ok(this)) co_return message;
    if (fallbackPayload && needsE2ePayloadFallback(message))
      message = E2eMessagePayload::applyFromPayload(message, *fallbackPayload);
    if ((!message.text || message.text->empty()) && fallbackPlaintext && !fallbackPlaintext->empty())
      message.text = fallbackPlaintext;
  }
  co_return enrichReplyPreview(message, state().messages);
}

// Messages are resolved one after another, so the result keeps the order of the input.
Task<std::vector<Message>> ChatController::resolveE2eMessages(std::vector<Message> messages) {
  std::vector<Message> resolved;
  resolved.reserve(messages.size());
  for (auto& m : messages) {
    auto t = resolveE2eMessage(std::move(m));
    resolved.push_back(co_await std::move(t));
  }
  // A second pass over the batch itself: if B quotes A and both came in this batch, A may not be
  // in the published list yet when B is resolved.
  for (auto& m : resolved) m = enrichReplyPreview(m, resolved);
  co_return resolved;
}

// Decrypts a snapshot, then writes the results by id into the list as it stands after the wait.
// Messages that arrived meanwhile have no result and stay as they are; messages removed meanwhile
// are not brought back.
Task<void> ChatController::reresolveAllMessages(Alive a) {
  std::vector<Message> before = state().messages.toVector();
  if (before.empty()) co_return;
  std::map<std::string, Message> prior;
  for (const auto& m : before) prior.emplace(m.id, m);
  auto t = resolveE2eMessages(before);
  auto resolved = co_await std::move(t);
  if (!a.ok(this)) co_return;
  std::map<std::string, Message> merged;
  for (auto& r : resolved) {
    auto it = prior.find(r.id);
    merged.emplace(r.id, mergeReloadedWithPrior(r, it == prior.end() ? nullptr : &it->second));
  }
  MessageList list = state().messages;
  MessageChanges changes;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (auto it = merged.find(list[i].id); it != merged.end()) {
      changes.changed.push_back(it->first);
      list.replace(i, std::make_shared<const Message>(it->second));
    }
  publish(std::move(list), std::move(changes));
}

// The skip list of the encryption service is asked only about messages from others, or about all
// of them while the own id is unknown.
bool ChatController::needsE2eDecryptRetryFor(const Message& m) {
  const std::string me = meId();
  if (!me.empty() && m.senderId == me) return needsE2eDecryptRetry(m);
  if (container_->read(e2eServiceProvider)->shouldSkipDecryptRetry(m.id)) return false;
  return needsE2eDecryptRetry(m);
}

// Does nothing while a run is active, because that run schedules its successor itself.
void ChatController::scheduleDecryptRetry() {
  if (decryptRetryRunning_) return;
  if (std::none_of(state().messages.begin(), state().messages.end(),
                   [this](const Message& m) { return needsE2eDecryptRetryFor(m); }))
    return;
  decryptRetryTimer_ = platform::Timer::once(kDecryptRetryGap, [this, a = alive()] {
    if (!a.ok(this)) return;
    auto t = reresolveUndecrypted(a);
  });
}

// Handles one message per run, the first that needs it, and sets the timer again while any remain.
// The running flag keeps a second run from starting during the wait.
Task<void> ChatController::reresolveUndecrypted(Alive a) {
  auto needs = [this](const Message& m) { return needsE2eDecryptRetryFor(m); };
  if (decryptRetryRunning_) co_return;
  auto first = std::find_if(state().messages.begin(), state().messages.end(), needs);
  if (first == state().messages.end()) co_return;
  decryptRetryRunning_ = true;
  std::exception_ptr failure;
  try {
    // A copy, because the iterator points into a list that may be replaced during the wait.
    const Message before = *first;
    auto t = resolveE2eMessage(before);
    Message resolved = co_await std::move(t);
    if (!a.ok(this)) co_return;
    Message merged = mergeReloadedWithPrior(resolved, &before);
    // Looked up again, as the message may have been removed during decryption.
    if (auto current = findById(merged.id)) {
      // An attempt that changed nothing visible must not publish the list again.
      const bool same = current->id == merged.id && current->text == merged.text &&
                        sameJson(current->galleryAlbum, merged.galleryAlbum) &&
                        current->encrypted == merged.encrypted && sameJson(current->media, merged.media);
      if (!same) {
        replaceInPlace(merged);
        if (!needsE2eDecryptRetryFor(merged)) {
          // No raw server row is at hand here, so one is rebuilt from the message. Its encrypted
          // flag follows from the presence of ciphertext.
          json row{{"id", merged.id},
                   {"conversationId", merged.conversationId},
                   {"senderId", merged.senderId},
                   {"type", merged.type},
                   {"createdAt", formatIsoTime(merged.createdAt)},
                   {"encrypted", merged.ciphertext && !merged.ciphertext->empty()}};
          if (merged.ciphertext) row["ciphertext"] = *merged.ciphertext;
          if (merged.e2eHeader) row["e2eHeader"] = *merged.e2eHeader;
          storeRow(storageRowForMessage(merged, row));
        }
      }
    }
  } catch (...) {
    // Held back so that the flag is cleared and the next run scheduled before the error goes on to
    // the caller.
    failure = std::current_exception();
  }
  if (!a.ok(this)) co_return;
  // Has to be cleared before the next line, since scheduleDecryptRetry returns at once while it is
  // set.
  decryptRetryRunning_ = false;
  if (std::any_of(state().messages.begin(), state().messages.end(), needs)) scheduleDecryptRetry();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vantrel
