/*
 * Turns the events the message store routes to one conversation into changes of the open chat's
 * list and its stored rows. Messages pass through the end-to-end resolver before the resolved form
 * is stored and shown; deletions and receipts change entries already in the list. Own messages
 * coming back from the server are matched to the bubble the sender put up, so an echo and a socket
 * answer end in one entry. A connection that comes up reloads the history and flushes the outbox,
 * and new messages or a reconnect arm one debounced read mark. Coroutines hold the host's lifetime
 * and wait through guarded, which ends them once the chat has closed.
 */
#include "application/core/chat/chat_realtime.h"

#include <algorithm>

#include "application/core/chat/chat_e2e_merge.h"
#include "application/core/chat/chat_e2e_resolver.h"
#include "application/core/chat/chat_history.h"
#include "application/core/chat/chat_host.h"
#include "application/core/chat/chat_sender.h"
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
#include "platform/async/guarded.h"

namespace vantrel {

using nlohmann::json;
using platform::Task;
using chatjson::objectAt;
using chatjson::textAt;

void ChatRealtime::subscribe() {
  // The store reads every message event once and hands this conversation's events here.
  auto store = host_.container().read(messageStoreProvider);
  // The route and the connection listener capture this, so close() has to run before this object
  // goes away.
  subscriptions_.add(store->route(host_.conversationId(), [this](const MessageEvent& e) { onStoreEvent(e); }));
  if (auto socket = host_.socket())
    subscriptions_.add(socket->connectedChanges().listen([this](bool up) { onConnectionState(up); }));
}

// Stops both sources of new work: a read mark that is still waiting is dropped unsent, and no
// further store or socket event arrives. Coroutines already running are ended by their own
// lifetime guard instead.
void ChatRealtime::close() {
  markReadTimer_.cancel();
  subscriptions_.clear();
}

// Created, edited and reacted events need the resolver, so they run as spawned coroutines that
// take message and JSON by value and do not depend on the event after their first wait. Deletions
// and receipts need no wait and finish within this call.
void ChatRealtime::onStoreEvent(const MessageEvent& e) {
  switch (e.kind) {
    case MessageEventKind::created:
      host_.spawn(onMessageNew(*e.message, e.raw()));
      break;
    case MessageEventKind::edited:
      host_.spawn(onMessageChanged(*e.message, e.raw(), true));
      break;
    case MessageEventKind::reacted:
      host_.spawn(onMessageChanged(*e.message, e.raw(), false));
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

// Handles four cases: someone else's message, an own one cancelled here while it was being sent,
// an own one already listed under its server id, and an own one seen for the first time, which may
// belong to a pending bubble.
Task<void> ChatRealtime::onMessageNew(Message m, json raw) {
  auto life = host_.openLifetime();
  if (m.conversationId != host_.conversationId()) co_return;
  const std::string me = host_.meId();
  auto e2e = host_.container().read(e2eServiceProvider);
  // While the own id is unknown, messages take the incoming path, because none can be matched to a
  // bubble of this user.
  if (me.empty() || m.senderId != me) {
    const bool encrypted = m.encrypted;
    auto& decrypting = platform::state::notifierOf(host_.container(), pendingIncomingDecryptProvider);
    if (encrypted) decrypting.hold(host_.conversationId(), m.senderId);
    auto conv = host_.conversation();
    // In an encrypted chat the sync runs before the first resolve, so that attempt already works
    // with the synced state.
    if (conv && conv->e2eEnabled && encrypted) {
      auto sync = e2e->syncE2eForConversation(host_.conversationId());
      co_await platform::guarded(life, std::move(sync));
    }
    auto first = e2e_.resolve(m);
    Message resolved = co_await platform::guarded(life, std::move(first));
    // One more sync and resolve follow at once when the first attempt did not succeed. If that
    // fails too, the message is still stored and shown as it is, and scheduleRetry below takes
    // over.
    if (e2e_.needsRetryFor(resolved)) {
      auto sync = e2e->syncE2eForConversation(host_.conversationId());
      co_await platform::guarded(life, std::move(sync));
      auto again = e2e_.resolve(resolved);
      resolved = co_await platform::guarded(life, std::move(again));
    }
    host_.storeRow(storageRowForMessage(resolved, raw));
    host_.upsert(resolved);
    if (e2e_.needsRetryFor(resolved)) e2e_.scheduleRetry();
    // Ends the hold taken above, after the upsert, so it still stands while the message is not yet
    // in the list.
    if (encrypted) platform::state::notifierOf(host_.container(), pendingIncomingDecryptProvider).release(host_.conversationId(), m.senderId);
    host_.prefetchMedia({resolved});
  } else if (m.clientSendId && sender_.sendCancelled(*m.clientSendId)) {
    host_.storeRow(raw);  // deleted here while it was being sent: kept as the server sent it, not shown
    co_return;
  } else if (auto entry = host_.findById(m.id)) {
    // The entry on screen already has this user's clear text, so it goes to the resolver as the
    // fallback for the encrypted echo.
    auto t = e2e_.resolve(m, cleartextPayloadFromMessage(*entry), entry->text);
    Message resolved = co_await platform::guarded(life, std::move(t));
    // A resolve that gives only the fallback form must not overwrite an entry that was readable
    // before.
    if (needsE2ePayloadFallback(resolved) && !needsE2ePayloadFallback(*entry))
      resolved = preserveResolvedFromPrior(resolved, *entry, m);
    host_.storeRow(storageRowForMessage(resolved, raw));
    host_.upsert(resolved);
  } else {
    // No entry has the server id yet. A pending bubble that matches is this message before its
    // confirmation; an index below 0 means there is none, as for a message this user sent from
    // another device.
    const auto& list = host_.chatState().messages;
    const int idx = findPendingTempIndexForConfirmed(list, me, m);
    if (idx >= 0) {
      // The bubble is copied before the wait, since the list can be replaced while resolve runs
      // and both the index and the reference would then be stale.
      const Message bubble = list[static_cast<std::size_t>(idx)];
      auto t = e2e_.resolve(m, cleartextPayloadFromMessage(bubble), bubble.text);
      Message resolved = co_await platform::guarded(life, std::move(t));
      host_.storeRow(storageRowForMessage(resolved, raw));
      // The sender swaps the bubble for the server's message and wakes those waiting for its temp
      // id. An upsert here would leave the bubble standing beside the new entry.
      sender_.finalizeWithServerMessage(bubble.id, resolved);
    } else {
      auto t = e2e_.resolve(m);
      Message resolved = co_await platform::guarded(life, std::move(t));
      host_.storeRow(storageRowForMessage(resolved, raw));
      host_.upsert(resolved);
    }
  }
  markReadSoon();
}

// Edits and reactions both carry the whole message and are resolved and merged alike. Only an edit
// schedules a retry when its encrypted content stays unreadable.
Task<void> ChatRealtime::onMessageChanged(Message m, json raw, bool edited) {
  auto life = host_.openLifetime();
  if (m.conversationId != host_.conversationId()) co_return;
  auto t = e2e_.resolve(m);
  Message resolved = co_await platform::guarded(life, std::move(t));
  host_.storeRow(storageRowForMessage(resolved, raw));
  host_.upsert(resolved);
  if (edited && resolved.encrypted && needsE2ePayloadFallback(resolved)) e2e_.scheduleRetry();
}

Task<void> ChatRealtime::ingestServerMessage(json raw) {
  auto life = host_.openLifetime();
  if (textAt(raw, "conversationId") != host_.conversationId()) co_return;
  // The raw row is stored before the first wait, so it is kept even if the chat closes while the
  // message is being resolved.
  host_.storeRow(raw);
  auto t = e2e_.resolve(Message::fromJson(raw));
  Message resolved = co_await platform::guarded(life, std::move(t));
  host_.upsert(resolved);
}

// Acts only on a message in the list. Depending on deletesMessageForMeOnly the entry either
// disappears for this user or stays in its place as a tombstone.
void ChatRealtime::onMessageDeleted(const json& p) {
  if (textAt(p, "conversationId") != host_.conversationId()) return;
  const std::string id = textAt(p, "messageId");
  auto msg = host_.findById(id);
  if (id.empty() || !msg) return;
  const std::string me = host_.meId();
  if (!me.empty() && deletesMessageForMeOnly(*msg, me)) {
    host_.removeMessageLocally(id);
    return;
  }
  host_.replaceInPlace(tombstoneOf(*msg));
  // The row written for a tombstone has the identity, sender and time but none of the content, and
  // its type is text whatever the message was before.
  host_.storeRow(json{{"id", msg->id},
                {"conversationId", msg->conversationId},
                {"senderId", msg->senderId},
                {"type", "text"},
                {"deleted", true},
                {"createdAt", formatIsoTime(msg->createdAt)}});
}

void ChatRealtime::onReceiptRead(const json& p) {
  if (textAt(p, "conversationId") != host_.conversationId()) return;
  const std::string userId = textAt(p, "userId");
  const std::string me = host_.meId();
  // This user's own read receipts are not taken from the event; markReadNow adds them itself.
  if (me.empty() || userId.empty() || userId == me) return;
  // The limit is the time of the message named by untilMessageId, and that message is included.
  // With a limit of 10:05, messages from 10:01 and 10:05 gain the receipt and one from 10:06 does
  // not.
  std::optional<Timestamp> limit;
  if (auto until = textAt(p, "untilMessageId"); !until.empty())
    if (auto m = host_.findById(until)) limit = m->createdAt;
  const Timestamp at = parseIsoTimeInRange(textAt(p, "at")).value_or(host_.now());
  addReceipts(ReceiptKind::read, userId, at, [&](const Message& m) { return !limit || m.createdAt <= *limit; });
}

void ChatRealtime::onReceiptDelivered(const json& p) {
  // A receipt that names its conversation concerns that conversation only.
  const std::string conv = textAt(p, "conversationId");
  if (!conv.empty() && conv != host_.conversationId()) return;
  const std::string userId = textAt(p, "userId");
  const std::string me = host_.meId();
  if (me.empty() || userId.empty() || userId == me) return;
  // A time that is missing or cannot be used is replaced by the present one, so the receipt still
  // counts.
  const Timestamp at = parseIsoTimeInRange(textAt(p, "at")).value_or(host_.now());
  addReceipts(ReceiptKind::delivered, userId, at, [](const Message&) { return true; });
}

void ChatRealtime::addReceipts(ReceiptKind kind, const std::string& userId, Timestamp at,
                               const std::function<bool(const Message&)>& applies) {
  // Only the messages that gain a receipt get a new entry; every other row stays shared. A read
  // receipt also delivers: a message someone read never shows as undelivered.
  const std::string me = host_.meId();
  const bool read = kind == ReceiptKind::read;
  // The partner's receipts go on this user's messages, this user's own on everyone else's.
  const bool own = userId == me;
  // Lets a whole chunk be skipped from its summary, without visiting its messages. Senders the
  // receipt does not concern are passed over: for a partner's receipt own is false, so only this
  // user's messages have to be covered. A read receipt needs both the delivered and the read mark
  // on them.
  auto covered = [&](const ChunkSummary& s) {
    for (const auto& sender : s.senders) {
      if ((sender.id == me) == own) continue;
      if (!s.allHaveReceipt(&Message::deliveredTo, sender.id, userId)) return false;
      if (read && !s.allHaveReceipt(&Message::readBy, sender.id, userId)) return false;
    }
    return true;
  };
  const MessageList& current = host_.chatState().messages;
  std::vector<std::pair<std::size_t, MessagePtr>> updates;
  for (std::size_t c = 0; c < current.chunkCount(); ++c) {
    if (covered(current.summary(c))) continue;
    const auto entries = current.chunk(c);
    for (std::size_t k = 0; k < entries.size(); ++k) {
      const Message& m = *entries[k];
      if ((m.senderId == me) == own || !applies(m)) continue;
      // Each mark is added only where this user id has none, so a repeated receipt changes nothing
      // and the first time stays. A read receipt on a message already delivered adds just the read
      // entry.
      const bool needsDelivery = !hasReceiptOf(m.deliveredTo, userId);
      const bool needsRead = read && !hasReceiptOf(m.readBy, userId);
      if (!needsDelivery && !needsRead) continue;
      // Entries are shared between lists, so the receipt goes on a copy and the shared message
      // stays untouched.
      auto next = std::make_shared<Message>(m);
      if (needsDelivery) next->deliveredTo.push_back(Receipt{userId, at});
      if (needsRead) next->readBy.push_back(Receipt{userId, at});
      updates.emplace_back(current.chunkStart(c) + k, std::move(next));
    }
  }
  // Without a gained receipt nothing is published, which spares the listeners a change that is
  // none.
  if (updates.empty()) return;
  MessageList list = current;
  MessageChanges changes;
  // Replacing keeps the length and order of the list, so the positions gathered above stay valid
  // through the loop.
  for (auto& [i, m] : updates) {
    changes.changed.push_back(m->id);
    list.replace(i, std::move(m));
  }
  host_.publish(std::move(list), std::move(changes));
}

void ChatRealtime::onConnectionState(bool connected) {
  if (!connected) return;
  host_.spawn(afterReconnect());
}

// The reload is begun before the flush but awaited last, so neither the flush nor the read mark
// waits for it.
Task<void> ChatRealtime::afterReconnect() {
  auto life = host_.openLifetime();
  auto reload = history_.reloadThenRetry();
  if (auto service = host_.container().read(outboxServiceProvider)) auto f = service->flush();
  markReadSoon();
  co_await platform::guarded(life, std::move(reload));
}

// Each call while the chat is in front starts the wait anew: calls at 0 ms and 400 ms lead to one
// receipt at 1000 ms. A chat in the background sends none, and its messages stay unread.
void ChatRealtime::markReadSoon() {
  const bool focused = host_.container().read(windowFocusedProvider);
  if (!ChatVisibility::isConversationForeground(host_.conversationId(), focused)) return;
  // The timer is cancelled when the chat closes, so it only ever fires for the open chat.
  markReadTimer_ = platform::Timer::once(kMarkReadDebounce, [this] { host_.spawn(markReadNow()); });
}

// The own receipts are added only after the server's acknowledgement, and the conversation list is
// refreshed last. A failure on the way ends the attempt quietly; the next markReadSoon starts
// another.
Task<void> ChatRealtime::markReadNow() {
  auto life = host_.openLifetime();
  try {
    if (!host_.socket()) co_return;
    auto emit = host_.socket()->emitWithAck("receipt:read", json{{"conversationId", host_.conversationId()}});
    co_await platform::guarded(life, std::move(emit));
    // The server tells only the others; this list shows at once what this user has read.
    if (const std::string me = host_.meId(); !me.empty())
      addReceipts(ReceiptKind::read, me, host_.now(), [](const Message&) { return true; });
    auto refresh = platform::state::notifierOf(host_.container(), conversationsProvider).refreshList();
    co_await platform::guarded(life, std::move(refresh));
  } catch (...) {
  }
}

}  // namespace vantrel
