/*
 * Sends chat messages: it shows a bubble at once, writes an outbox row, delivers over the socket
 * or else HTTP, and swaps the bubble for the server's message. A temp id ties these together, as
 * bubble id, outbox key and clientSendId. Deliveries go through sendChain_, while the outbox row
 * is written before a send joins it. A row the database refuses waits in unstored_ and is written
 * again by a timer. A failed delivery is first checked against messages already delivered, and
 * only then becomes a failed bubble with its error in the outbox. A cancelled send is checked for
 * before, during and after delivery, so that it does not reappear.
 */
#include "application/core/chat/chat_sender.h"
#include "application/core/chat/chat_sender_detail.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>

#include "application/core/media/media_file_types.h"
#include "application/core/transport/api_client.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/errors/app_errors.h"
#include "application/core/chat/chat_e2e_merge.h"
#include "application/core/chat/chat_e2e_resolver.h"
#include "application/core/chat/chat_host.h"
#include "application/core/chat/chat_media_uploader.h"
#include "application/core/chat/delete_message_scope.h"
#include "application/core/chat/e2e_service.h"
#include "application/core/chat/optimistic_message_id.h"
#include "application/models/common/checked_number.h"
#include "application/core/chat/outbox_kinds.h"
#include "application/core/chat/outbox_service.h"
#include "application/core/chat/outgoing_message_match.h"
#include "application/core/chat/previews/reply_preview.h"
#include "application/core/chat/send_diagnostics.h"
#include "application/core/chat/sent_media_local_registry.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/local_db/local_db.h"
#include "application/core/transport/socket_service.h"
#include "application/core/data/state_io.h"
#include "application/core/upload/upload_video_prepare.h"
#include "platform/async/delay.h"
#include "platform/async/guarded.h"
#include "platform/async/with_timeout.h"
#include "platform/async/worker_pool.h"
#include "platform/http/request.h"
#include "platform/state/state.h"

namespace vantrel {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;
using platform::Task;
using chatjson::objectAt;
using chatjson::textAt;
using namespace std::chrono_literals;
using chat_sender_detail::isEffectName;

namespace {

// Rethrows the stored exception to find its type. ApiException comes first so that its text is
// made by apiErrorMessage and not taken from what().
std::string errorText(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const ApiException& f) {
    return apiErrorMessage(f);
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "Unknown error";
  }
}

// Uses the steady clock, so a change of the system time does not distort the measured duration.
long long elapsedSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(platform::clock().steadyNow() - start).count();
}

}  // namespace

// ---- sending ---------------------------------------------------------------------------

std::optional<ReplyRef> ChatSender::replyRefFromPayload(const ordered_json& payload) {
  // Builds the quote for the bubble from the message in the list. No reply id means no quote.
  const std::string replyToId = textAt(payload, "replyToId");
  if (replyToId.empty()) return std::nullopt;
  if (auto quoted = host_.findById(replyToId)) {
    ReplyRef r;
    r.messageId = replyToId;
    r.senderId = quoted->senderId;
    r.type = quoted->type;
    r.preview = replyPreviewFromMessage(*quoted);
    r.thumbUrl = replyThumbFromMessage(*quoted);
    return r;
  }
  // The quoted message is not in the list, so the bubble shows a placeholder of type text under
  // the right id. finalizeWithServerMessage later chooses between this and the server's quote.
  ReplyRef r;
  r.messageId = replyToId;
  r.preview = std::string(kEncryptedMessagePlaceholder);
  r.type = "text";
  return r;
}

Message ChatSender::optimisticBubble(const std::string& tempId, const ordered_json& payload, const std::string& me) {
  Message b;
  b.id = tempId;
  b.conversationId = host_.conversationId();
  b.senderId = me;
  b.type = textAt(payload, "type").empty() ? "text" : textAt(payload, "type");
  if (payload.contains("text") && payload["text"].is_string()) b.text = payload["text"].get<std::string>();
  if (objectAt(payload, "media")) b.media = MediaInfo::fromJson(payload["media"]);
  if (objectAt(payload, "location")) b.location = LocationInfo::fromJson(payload["location"]);
  if (objectAt(payload, "galleryAlbum")) b.galleryAlbum = GalleryAlbumRef::fromJson(payload["galleryAlbum"]);
  if (objectAt(payload, "contact")) b.contact = ContactInfo::fromJson(payload["contact"]);
  if (objectAt(payload, "sticker")) b.sticker = StickerRef::fromJson(payload["sticker"]);
  if (objectAt(payload, "emoji")) b.emoji = AnimatedEmojiRef::fromJson(payload["emoji"]);
  b.replyTo = replyRefFromPayload(payload);
  b.createdAt = host_.now();
  b.pending = true;
  b.clientSendId = tempId;
  // An effect name that is not recognised is left off the bubble only; the payload still carries
  // it.
  if (isEffectName(textAt(payload, "bubbleEffect"))) b.bubbleEffect = textAt(payload, "bubbleEffect");
  return b;
}

// Returns false without showing anything when the own id is unknown or the payload is unusable.
// With awaitDelivery false, true means only that the message was accepted and shown; otherwise the
// result tells whether it was delivered.
Task<bool> ChatSender::send(ordered_json payload, bool awaitDelivery) {
  const std::string me = host_.meId();
  if (me.empty() || !payload.is_object()) co_return false;
  if (textAt(payload, "type") == "galleryAlbum") {
    if (!objectAt(payload, "galleryAlbum")) co_return false;
    // A count that is missing or not a number reads as 0 and refuses the album, as does any count
    // below 1.
    const ordered_json& count =
        payload["galleryAlbum"].contains("count") ? payload["galleryAlbum"]["count"] : ordered_json();
    const long long n = count.is_number() ? truncatedWhole(count.get<double>()).value_or(0) : 0;
    if (n < 1) co_return false;
  }
  const std::string tempId = makeOptimisticTempId();
  // A caller's own clientSendId is replaced where it stands; otherwise the key follows the
  // caller's keys.
  ordered_json copy = payload;
  copy["clientSendId"] = tempId;
  Message bubble = optimisticBubble(tempId, copy, me);
  // The bubble goes up before the delivery starts, so finishSend and the realtime echo find it in
  // the list.
  host_.upsert(bubble);
  auto delivery = finishSend(tempId, copy, bubble);
  if (!awaitDelivery) co_return true;
  co_return co_await std::move(delivery);
}

Task<bool> ChatSender::finishSend(std::string tempId, ordered_json payload, Message bubble) {
  auto life = host_.openLifetime();
  // A flush meanwhile leaves this row to this send (it would only wait behind it in the chain).
  inFlight_.insert(tempId);
  // The row is on disk before the first delivery attempt, also for the sends that wait behind
  // another in the chain: a kill in flight leaves it to the replay, and its clientSendId keeps
  // the server from storing it twice.
  ordered_json row = payload;
  // The row names its conversation, because the payload alone does not say where a later replay
  // has to send it.
  row["conversationId"] = host_.conversationId();
  auto keep = keepInOutbox(tempId, std::move(row), std::nullopt);
  co_await platform::guarded(life, std::move(keep));
  invalidateOutboxCount();
  // The chain may start the job after the chat has closed: it then never runs.
  auto job = [this, life, tempId, payload, bubble]() {
    // The job holds copies of the id, payload and bubble, since it may start long after this call,
    // behind other sends. runWhileOpen checks the lifetime before this object is touched.
    return runWhileOpen<bool>(life, [=, this] { return finishSendUnlocked(tempId, payload, bubble); });
  };
  auto t = sendChain_.run(std::move(job));
  bool delivered = false;
  std::exception_ptr failure;
  try {
    delivered = co_await platform::guarded(life, std::move(t));
  } catch (const platform::OwnerGone&) {
    throw;  // the chat closed: close() forgot the sends in flight
  } catch (...) {
    // Other failures are held back until the temp id has left inFlight_; otherwise a flush would
    // go on leaving this row to a send that has ended.
    failure = std::current_exception();
  }
  inFlight_.erase(tempId);
  if (failure) std::rethrow_exception(failure);
  co_return delivered;
}

// Writes or updates the row for this temp id and tells whether the database took it. Without a
// database, or when the write fails, the row and its error wait in unstored_ and the retry timer
// is armed. The error is empty for a message still pending and set for a failed one.
Task<bool> ChatSender::keepInOutbox(std::string tempId, ordered_json row, std::optional<std::string> error) {
  auto life = host_.openLifetime();
  bool stored = false;
  if (auto db = host_.db()) {
    auto t = db->enqueueOutbox(host_.conversationId(), tempId, row, error);
    stored = co_await platform::guarded(life, std::move(t));
  }
  // The stored row replaces any copy still waiting in memory, so the retry does not write it over
  // the newer one.
  if (stored) {
    unstored_.erase(tempId);
    co_return true;
  }
  logComposerSendSuspicious("chat.send row " + tempId + " not stored: kept in memory, the write is retried");
  unstored_[tempId] = UnstoredRow{std::move(row), std::move(error)};
  scheduleUnstoredRetry();
  co_return false;
}

void ChatSender::scheduleUnstoredRetry() {
  // One timer serves all waiting rows, and an active one is left alone. After three passes the
  // wait is 2000 shifted by 3, 16000 ms; from the fourth on it would be 32000 and is cut to 30000.
  // Limiting the shift to 4 keeps the number in range however many passes fail.
  if (unstoredRetry_.isActive() || unstored_.empty()) return;
  // 2 s, 4 s, 8 s ... then every 30 s while a row waits.
  const auto wait = std::chrono::milliseconds(std::min(30000, 2000 << std::min(unstoredRetries_, 4)));
  unstoredRetry_ = platform::Timer::once(wait, [this] { host_.spawn(storeUnstoredRows()); });
}

Task<void> ChatSender::storeUnstoredRows() {
  auto life = host_.openLifetime();
  // Counted at the start of every pass, so a pass that stores nothing lengthens the next wait.
  ++unstoredRetries_;
  auto db = host_.db();
  if (db && !db->isOpen()) {
    auto open = db->init();
    co_await platform::guarded(life, std::move(open));
  }
  // Works on a copy, because sends can add or remove entries while a write is awaited and that
  // would invalidate the iteration.
  const auto pending = unstored_;
  for (const auto& [id, entry] : pending) {
    if (!db) break;
    if (!unstored_.count(id)) continue;  // settled meanwhile
    auto t = db->enqueueOutbox(host_.conversationId(), id, entry.row, entry.error);
    const bool stored = co_await platform::guarded(life, std::move(t));
    // One refused write ends the pass, and the remaining rows wait for the next timer.
    if (!stored) break;
    // A send settled while the write ran has removed its row again after it (same worker order).
    unstored_.erase(id);
  }
  // With nothing left waiting, the next refused row starts again at 2 s. The call below then arms
  // no timer, as the map is empty.
  if (unstored_.empty()) unstoredRetries_ = 0;
  invalidateOutboxCount();
  scheduleUnstoredRetry();
}

Task<void> ChatSender::forgetOutboxRow(std::string tempId) {
  auto life = host_.openLifetime();
  // The copy in memory goes first; a retry pass running meanwhile then skips this id instead of
  // writing the row back.
  unstored_.erase(tempId);
  if (host_.db()) {
    auto t = host_.db()->removeOutbox(tempId);
    co_await platform::guarded(life, std::move(t));
  }
  invalidateOutboxCount();
}

// Turns the bubble into a failed one, in its place in the list. If it is gone, because it was
// deleted or already confirmed, nothing is put back.
void ChatSender::markFailed(const std::string& tempId, const Message& bubble) {
  auto current = host_.findById(tempId);
  if (!current) return;
  Message f;
  f.id = bubble.id;
  f.conversationId = bubble.conversationId;
  f.senderId = bubble.senderId;
  f.type = bubble.type;
  f.text = bubble.text;
  f.media = bubble.media;
  f.location = bubble.location;
  f.galleryAlbum = bubble.galleryAlbum;
  f.contact = bubble.contact;
  f.sticker = bubble.sticker;
  f.emoji = bubble.emoji;
  f.createdAt = bubble.createdAt;
  f.bubbleEffect = bubble.bubbleEffect;
  f.stickerSize = bubble.stickerSize;
  f.clientSendId = bubble.clientSendId ? bubble.clientSendId : std::optional<std::string>(tempId);
  // A failed bubble still counts as pending. It also keeps the temp id, so
  // finalizeWithServerMessage can find and replace it later.
  f.pending = true;
  f.failed = true;
  host_.replaceInPlace(f);
}

// The part of a send that runs in the chain. It returns true when the server has the message,
// whether from this delivery or found as a duplicate, and false when the send was cancelled, left
// for later or failed.
Task<bool> ChatSender::finishSendUnlocked(std::string tempId, ordered_json payload, Message bubble) {
  auto life = host_.openLifetime();
  // The message may have been deleted while it waited behind other sends; then only its outbox row
  // is left to remove.
  if (sendCancelled(tempId)) {
    auto forget = forgetOutboxRow(tempId);
    co_await platform::guarded(life, std::move(forget));
    co_return false;
  }
  const auto start = platform::clock().steadyNow();
  ordered_json row = payload;
  row["conversationId"] = host_.conversationId();
  if (host_.cannotSendNow()) {
    // The row was written before the chain; one the database did not take is no pending
    // message but a failed one, with its retry.
    if (unstored_.count(tempId)) markFailed(tempId, bubble);
    invalidateOutboxCount();
    logComposerSendSuspicious("chat.send queued offline " + tempId);
    co_return false;
  }
  // A catch handler cannot contain co_await, so the failure is kept here and the steps that wait
  // follow after the block.
  std::exception_ptr failure;
  try {
    // deliverPayload writes into the payload it is given. The copy keeps the original for the
    // duplicate check below.
    ordered_json wire = payload;
    auto t = deliverPayload(tempId, wire);
    co_await platform::guarded(life, std::move(t));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    auto forget = forgetOutboxRow(tempId);
    co_await platform::guarded(life, std::move(forget));
    logComposerSendIfSlow(elapsedSince(start), "chat.send delivered " + tempId + " type=" + bubble.type, 3000);
    co_return true;
  }
  // A message deleted during its delivery gets no failed bubble and no outbox row.
  if (sendCancelled(tempId)) {
    auto forget = forgetOutboxRow(tempId);
    co_await platform::guarded(life, std::move(forget));
    co_return false;
  }
  // An error does not prove that the server has nothing: it may have stored the message while its
  // answer was lost. If such a copy is found, it confirms the bubble and the send counts as
  // delivered.
  auto dupTask = findDeliveredDuplicate(payload);
  auto dup = co_await platform::guarded(life, std::move(dupTask));
  if (dup) {
    finalizeWithServerMessage(tempId, *dup);
    auto forget = forgetOutboxRow(tempId);
    co_await platform::guarded(life, std::move(forget));
    co_return true;
  }
  // The bubble is marked before the waiters on the temp id are failed, so they already find it in
  // that state. The row written before the chain is then stored again under the same id, now with
  // the error.
  markFailed(tempId, bubble);
  failTempId(tempId, failure);
  const std::string error = errorText(failure);
  auto keep = keepInOutbox(tempId, row, error);
  co_await platform::guarded(life, std::move(keep));
  invalidateOutboxCount();
  logComposerSendSuspicious("chat.send queued " + tempId + " (outbox): " + error);
  co_return false;
}

// Prepares encryption if the chat uses it, sends by socket or HTTP, then stores the answer and
// confirms the bubble. It throws when the message could not be handed over; finishSendUnlocked
// decides what follows.
Task<json> ChatSender::deliverPayload(std::string tempId, ordered_json& payload) {
  auto life = host_.openLifetime();
  const auto start = platform::clock().steadyNow();
  payload["conversationId"] = host_.conversationId();
  if (!payload.contains("clientSendId")) payload["clientSendId"] = tempId;
  auto e2e = host_.container().read(e2eServiceProvider);
  auto conv = host_.conversation();
  // Tries to turn encryption on for a direct chat that neither has it nor has opted out, and also
  // when the conversation is not known here. It is read again afterwards, as the attempt may have
  // changed its flag.
  if (!conv || (!conv->isGroup() && !conv->e2eEnabled && !conv->e2eOptOut)) {
    auto t = e2e->maybeAutoEnableE2e(host_.conversationId());
    co_await platform::guarded(life, std::move(t));
    conv = host_.conversation();
  }
  ordered_json wire = payload;
  std::optional<json> fallbackPayload;
  std::optional<std::string> fallbackPlaintext;
  if (conv && conv->e2eEnabled) {
    const std::string me = host_.meId();
    // The message is encrypted for the first member who is not this user. Without one the send
    // fails rather than going out unencrypted.
    auto peer = std::find_if(conv->members.begin(), conv->members.end(), [&](const std::string& m) { return m != me; });
    if (peer == conv->members.end()) throw std::runtime_error("No member to encrypt for");
    auto keys = e2e->ensureKeysPublishedForSend();
    co_await platform::guarded(life, std::move(keys));
    // The clear payload is kept, because the server answers with the encrypted form and the
    // resolver needs the original to show this user's own message. Plain text is added only for
    // text and code; an image leaves it empty.
    fallbackPayload = payload;
    const std::string type = textAt(payload, "type");
    if (type.empty() || type == "text" || type == "code") fallbackPlaintext = textAt(payload, "text");
    auto wrap = e2e->wrapOutgoingPayloadOrFallback(host_.conversationId(), *peer, payload);
    ordered_json wrapped = co_await platform::guarded(life, std::move(wrap));
    // An encrypted chat never falls back to clear text on the wire.
    if (!isEncryptedEnvelope(wrapped)) throw std::runtime_error("Encryption failed");
    wire = std::move(wrapped);
    // The envelope has taken the payload's place, so the conversation id is set on it again.
    wire["conversationId"] = host_.conversationId();
  }
  json server;
  std::optional<std::string> socketDown;
  if (!host_.socket()) {
    socketDown = "Not connected";
  } else {
    // Only a StateError leads to the HTTP path. Any other failure, such as an acknowledgement
    // without a message, leaves this method and goes to the duplicate check, so the message is not
    // posted a second time here.
    try {
      auto emit = host_.socket()->emitWithAck("message:send", wire);
      json ack = co_await platform::guarded(life, std::move(emit));
      if (!objectAt(ack, "message")) throw std::runtime_error("Request failed");
      server = ack["message"];
      logComposerSendIfSlow(elapsedSince(start), "deliver " + tempId + " socket ack id=" + textAt(server, "id"), 3000);
    } catch (const StateError& e) {
      socketDown = e.what();
    }
  }
  if (socketDown) {
    logComposerSendSuspicious("deliver " + tempId + " socket down → HTTP POST (" + *socketDown + ")");
    auto post = postMessageHttpWithGatewayRetry(host_.api(), wire, tempId);
    server = co_await platform::guarded(life, std::move(post));
    logComposerSendIfSlow(elapsedSince(start), "deliver " + tempId + " HTTP ok id=" + textAt(server, "id"), 3000);
  }
  // The message was deleted here while it was on its way. The server already has it, so it must be
  // deleted there too, and it is neither stored nor shown.
  if (sendCancelled(tempId)) {
    auto discard = discardCancelledDelivery(tempId, textAt(server, "id"));
    co_await platform::guarded(life, std::move(discard));
    co_return server;
  }
  if (host_.db()) {
    auto up = host_.db()->upsertMessages({server});
    co_await platform::guarded(life, std::move(up));
  }
  Message parsed = Message::fromJson(server);
  // Resolving comes before the bubble is confirmed, so the entry that replaces it has readable
  // content and not the envelope.
  auto resolve = e2e_.resolve(parsed, fallbackPayload, fallbackPlaintext);
  Message resolved = co_await platform::guarded(life, std::move(resolve));
  host_.storeRow(storageRowForMessage(resolved, server));
  finalizeWithServerMessage(tempId, resolved);
  co_return server;
}

// The outbox row goes first, so a flush cannot send the message again, whatever becomes of the
// delete request. That request needs both a server id and a socket.
Task<void> ChatSender::discardCancelledDelivery(std::string tempId, std::string serverId) {
  auto life = host_.openLifetime();
  auto forget = forgetOutboxRow(tempId);
  co_await platform::guarded(life, std::move(forget));
  auto socket = host_.socket();
  if (serverId.empty() || !socket) co_return;
  try {
    auto t = socket->emitWithAck("message:delete", json{{"messageId", serverId}});
    co_await platform::guarded(life, std::move(t));
  } catch (...) {
  }
}

// Works on its own copies: the shared pointer keeps the client alive through the retries, and the
// path is read before the first wait.
Task<json> ChatSender::postMessageHttpWithGatewayRetry(std::shared_ptr<ApiClient> api, ordered_json payload,
                                                       std::string tempId) {
  const std::string path = host_.messagesPath();
  for (int attempt = 1;; ++attempt) {
    std::string label;
    try {
      auto t = apiPostInOrder(*api, path, payload);
      auto res = co_await std::move(t);
      // An answer without a message is not an ApiException, so it leaves the loop at once without
      // another attempt.
      if (!objectAt(res.data, "message")) throw std::runtime_error("The answer carries no message");
      co_return res.data["message"];
    } catch (const ApiException& e) {
      const auto st = e.status();
      // Only gateway errors and transient network failures are repeated; a 400, for example, is
      // thrown on at once. Each attempt posts the same payload with the same clientSendId, by
      // which the server can recognise a repeat.
      const bool retry = (st && (*st == 502 || *st == 503 || *st == 504)) || isTransientNetworkError(e);
      if (!retry || attempt >= kChatHttpAttempts) throw;
      label = st ? std::to_string(*st) : std::string(platform::http::failureKindName(e.kind));
    }
    logComposerSendSuspicious("deliver " + tempId + " HTTP " + label + " → retry " + std::to_string(attempt) + "/3");
    // The pause grows by one step per attempt: one step after the first, two after the second.
    co_await platform::delay(kChatHttpRetryStep * attempt);
  }
}

// Makes the one confirmed entry out of the bubble and the server's message. The socket answer, the
// realtime echo and the duplicate check all end here, in whatever order they come, so it has to
// work when the bubble has already been replaced.
void ChatSender::finalizeWithServerMessage(const std::string& tempId, const Message& server) {
  if (sendCancelled(tempId)) return;
  MessageList list = host_.chatState().messages;
  Message confirmed;
  const auto bubbleAt = list.indexOf(tempId);
  if (bubbleAt && tempId != server.id) {
    const Message& b = list[*bubbleAt];
    // The server's values lead, and the bubble fills what they lack, such as the clear text or the
    // local side of the media. A message sent as a file keeps that type whatever the server calls
    // it.
    confirmed = server;
    if (b.type == "file") confirmed.type = "file";
    if (!server.text || server.text->empty()) confirmed.text = b.text;
    confirmed.media = mergeMediaInfo(server.media, b.media);
    if (!confirmed.location) confirmed.location = b.location;
    if (!confirmed.contact) confirmed.contact = b.contact;
    if (!confirmed.sticker) confirmed.sticker = b.sticker;
    if (!confirmed.emoji) confirmed.emoji = b.emoji;
    if (!confirmed.bubbleEffect) confirmed.bubbleEffect = b.bubbleEffect;
    if (!confirmed.stickerSize) confirmed.stickerSize = b.stickerSize;
    confirmed.galleryAlbum = preferGalleryAlbum(server.galleryAlbum, b.galleryAlbum);
    confirmed.replyTo = preferReplyRef(server.replyTo, b.replyTo);
    // Keeping the bubble's time keeps the message where the user saw it, even if the server's
    // clock differs.
    confirmed.createdAt = b.createdAt;
    confirmed.pending = false;
    confirmed.failed = false;
    if (!confirmed.clientSendId) confirmed.clientSendId = b.clientSendId ? b.clientSendId : std::optional(tempId);
  } else {
    // Confirmed already (the realtime echo came first): merge as any update of the entry, so
    // its time, receipts and reactions are kept.
    const auto existing = list.indexOf(server.id);
    confirmed = existing ? mergeUpsertedMessage(list[*existing], server) : server;
  }
  // The bubble and any copy of the server id make room for the one confirmed entry.
  MessageChanges changes;
  // Tells listeners whether the server id is new to them. With only bubble t1 in the list, t1 is
  // reported removed and s1 added; if s1 was there as well, t1 is removed and s1 changed.
  bool known = false;
  for (const std::string* id : {&tempId, &server.id})
    while (auto at = list.indexOf(*id)) {
      list.erase(*at);
      if (*id == server.id)
        known = true;
      else if (std::find(changes.removed.begin(), changes.removed.end(), *id) == changes.removed.end())
        changes.removed.push_back(*id);
    }
  (known ? changes.changed : changes.added).push_back(server.id);
  // Placed only after both ids have been erased, so the list never holds the message twice.
  host_.placeSorted(list, std::make_shared<const Message>(confirmed));
  host_.publish(std::move(list), std::move(changes));
  if (server.id != tempId && host_.db()) auto t = host_.db()->deleteMessage(tempId);
  if (confirmed.media && !confirmed.media->url.empty())
    SentMediaLocalRegistry::instance().linkMessage(server.id, confirmed.media->url);
  // Waiters are woken last, when the list they may look into already has the server id.
  completeTempId(tempId, server.id);
}

// Looks for a delivered message that matches the payload, first in the list, where an echo may
// have put it, then in the stored rows. Without the own id nothing can be matched.
Task<std::optional<Message>> ChatSender::findDeliveredDuplicate(ordered_json payload) {
  auto life = host_.openLifetime();
  const std::string me = host_.meId();
  if (me.empty()) co_return std::nullopt;
  for (const auto& m : host_.chatState().messages)
    if (outgoingPayloadMatchesDeliveredMessage(m, payload, me)) co_return m;
  if (!host_.db()) co_return std::nullopt;
  auto load = host_.db()->loadMessages(host_.conversationId(), kDuplicateScanRows);
  auto rows = co_await platform::guarded(life, std::move(load));
  for (const auto& r : rows) {
    // A stored row that cannot be read is skipped, so one bad row does not stop the search.
    try {
      Message m = Message::fromJson(r);
      if (outgoingPayloadMatchesDeliveredMessage(m, payload, me)) co_return m;
    } catch (...) {
    }
  }
  co_return std::nullopt;
}

// Gives the server id to everyone waiting for this temp id. The waiters are taken out of the map
// before any is completed, since a completion may run code that registers or removes waiters and
// would disturb the iteration.
void ChatSender::completeTempId(const std::string& tempId, const std::string& serverId) {
  auto range = tempCompleters_.equal_range(tempId);
  std::vector<std::shared_ptr<platform::Completer<std::string>>> waiters;
  for (auto it = range.first; it != range.second; ++it) waiters.push_back(it->second);
  tempCompleters_.erase(tempId);
  for (auto& w : waiters) w->complete(serverId);
}

// The counterpart for a failed send, with the same order: empty the map first, then fail the
// waiters. A later completion for this id finds none of them.
void ChatSender::failTempId(const std::string& tempId, std::exception_ptr error) {
  auto range = tempCompleters_.equal_range(tempId);
  std::vector<std::shared_ptr<platform::Completer<std::string>>> waiters;
  for (auto it = range.first; it != range.second; ++it) waiters.push_back(it->second);
  tempCompleters_.erase(tempId);
  for (auto& w : waiters) w->fail(error);
}

void ChatSender::invalidateOutboxCount() {
  platform::state::notifierOf(host_.container(), outboxRevisionProvider).bump();
}

}  // namespace vantrel
