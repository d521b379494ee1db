// Sending, the outbox replay and the operations on single messages.
#include <glib.h>

#include <algorithm>
#include <filesystem>

#include "application/core/transport/api_client.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/errors/app_errors.h"
#include "application/core/chat/chat_controller.h"
#include "application/core/chat/chat_controller_internal.h"
#include "application/core/chat/chat_e2e_merge.h"
#include "application/core/chat/delete_message_scope.h"
#include "application/core/chat/e2e_service.h"
#include "application/core/chat/optimistic_message_id.h"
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

namespace vantrel {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::Task;
using chatjson::objectAt;
using chatjson::textAt;
using namespace std::chrono_literals;

namespace {

// The comparison is exact and case-sensitive. Callers leave the effect unset for any other name,
// so an unknown one in a payload never reaches a bubble.
bool isEffectName(const std::string& e) { return e == "shake" || e == "sight" || e == "slap"; }

// Rethrows the stored exception to recover its type, with handlers going from the specific to the
// general. The pointer must not be null, as rethrowing a null one is undefined.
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

// Milliseconds on the steady clock, so a change of the wall clock during a send does not distort
// the figure.
long long elapsedSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(platform::clock().steadyNow() - start).count();
}

// Writes the record out as text and parses it back, so the result is ordinary json whatever type
// toJson returns.
json plainJson(const auto& record) { return json::parse(record.toJson().dump()); }

// Offline media uploads run one at a time, outside every conversation's send chain.
platform::SerialQueue& uploadQueue() {
  // One queue for the whole process, built on first use and shared by all controllers.
  static platform::SerialQueue q;
  return q;
}

// Path and name are taken by value because the coroutine frame must own them during the upload. An
// answer without a media object is an error, so callers can rely on getting an object.
Task<json> postMediaFile(std::shared_ptr<ApiClient> api, std::string path, std::string name) {
  auto body = platform::http::MultipartBody::fromFile("file", path, name);
  platform::http::RequestOptions options;
  options.extras["uploadFilePath"] = path;
  options.extras["uploadFileName"] = name;
  auto t = api->http().postMultipart("/api/media/upload", std::move(body), std::move(options));
  auto res = co_await std::move(t);
  if (!objectAt(res.data, "media")) throw std::runtime_error("The upload answer carries no media");
  co_return res.data["media"];
}

// Copies the file under the temporary id, keeping its extension: photo.png sent as t1 becomes
// t1.png in the staging directory. Any failure gives back the source path, so the result may lie
// outside staging, and the cleanup in processOutboxItem checks for that. The copy runs in a worker
// because it can take long.
Task<std::string> stageFile(std::string source, std::string tempId) {
  auto copy = [source, tempId]() -> std::string {
    std::error_code ec;
    if (!fs::exists(source, ec)) return source;
    const fs::path dir = outboxStagingDirectory();
    fs::create_directories(dir, ec);
    if (ec) return source;
    const fs::path target = dir / (tempId + fs::path(source).extension().string());
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    return ec ? source : target.string();
  };
  co_return co_await platform::runInWorker(std::move(copy));
}

}  // namespace

// ---- sending ---------------------------------------------------------------------------

std::optional<ReplyRef> ChatController::replyRefFromPayload(const json& payload) {
  // A quoted message in the list gives sender, type, preview and thumbnail. One that is not loaded
  // still gives a reference with its id, typed as text and showing the placeholder, so the reply
  // link is kept.
  const std::string replyToId = textAt(payload, "replyToId");
  if (replyToId.empty()) return std::nullopt;
  if (auto quoted = findById(replyToId)) {
    ReplyRef r;
    r.messageId = replyToId;
    r.senderId = quoted->senderId;
    r.type = quoted->type;
    r.preview = replyPreviewFromMessage(*quoted);
    r.thumbUrl = replyThumbFromMessage(*quoted);
    return r;
  }
  ReplyRef r;
  r.messageId = replyToId;
  r.preview = std::string(kEncryptedMessagePlaceholder);
  r.type = "text";
  return r;
}

// Builds the message shown before the server has answered. The temporary id serves as both id and
// clientSendId, which ties the bubble to its outbox row, to its confirmation and to a
// cancellation.
Message ChatController::optimisticBubble(const std::string& tempId, const json& payload, const std::string& me) {
  Message b;
  b.id = tempId;
  b.conversationId = conversationId_;
  b.senderId = me;
  // A payload without a type counts as text.
  b.type = textAt(payload, "type").empty() ? "text" : textAt(payload, "type");
  if (payload.contains("text") && payload["text"].is_string()) b.text = payload["text"].get<std::string>();
  if (objectAt(payload, "media")) b.media = MediaInfo::fromJson(payload["media"]);
  if (objectAt(payload, "location")) b.location = LocationInfo::fromJson(payload["location"]);
  if (objectAt(payload, "galleryAlbum")) b.galleryAlbum = GalleryAlbumRef::fromJson(payload["galleryAlbum"]);
  if (objectAt(payload, "contact")) b.contact = ContactInfo::fromJson(payload["contact"]);
  if (objectAt(payload, "sticker")) b.sticker = StickerRef::fromJson(payload["sticker"]);
  if (objectAt(payload, "emoji")) b.emoji = AnimatedEmojiRef::fromJson(payload["emoji"]);
  b.replyTo = replyRefFromPayload(payload);
  b.createdAt = now();
  b.pending = true;
  b.clientSendId = tempId;
  if (isEffectName(textAt(payload, "bubbleEffect"))) b.bubbleEffect = textAt(payload, "bubbleEffect");
  return b;
}

// Shows the bubble first and delivers afterwards. False means refused or, when delivery is
// awaited, not delivered yet; the message may then be waiting in the outbox. Without
// awaitDelivery, true says only that the bubble was shown.
Task<bool> ChatController::send(json payload, bool awaitDelivery) {
  const std::string me = meId();
  if (me.empty() || !payload.is_object()) co_return false;
  if (textAt(payload, "type") == "galleryAlbum") {
    if (!objectAt(payload, "galleryAlbum")) co_return false;
    const json& count = payload["galleryAlbum"].contains("count") ? payload["galleryAlbum"]["count"] : json();
    // Read as double, so both 3 and 3.0 are accepted. The fraction is cut off: 0.5 becomes 0 and
    // is refused like a missing count.
    const long long n = count.is_number() ? static_cast<long long>(count.get<double>()) : 0;
    if (n < 1) co_return false;
  }
  const std::string tempId = makeOptimisticTempId();
  json copy = payload;
  // The id travels in the payload too, so the same key reaches the server and any outbox row.
  copy["clientSendId"] = tempId;
  Message bubble = optimisticBubble(tempId, copy, me);
  upsert(bubble);
  auto delivery = finishSend(tempId, copy, bubble);
  if (!awaitDelivery) co_return true;
  co_return co_await std::move(delivery);
}

// Puts the delivery on sendChain_, which the outbox replay uses as well, so new and queued
// messages of this conversation go through one chain. The job holds copies, since it may run long
// after this call.
Task<bool> ChatController::finishSend(std::string tempId, json payload, Message bubble) {
  auto a = alive();
  auto job = [this, a, tempId, payload, bubble]() { return finishSendUnlocked(a, tempId, payload, bubble); };
  auto t = sendChain_.run(std::move(job));
  co_return co_await std::move(t);
}

// Rebuilds the entry from the bubble as it was sent. It stays pending as well as failed, because
// the outbox still holds it. A bubble that has left the list in the meantime is not put back.
void ChatController::markFailed(const std::string& tempId, const Message& bubble) {
  auto current = findById(tempId);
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
  f.pending = true;
  f.failed = true;
  replaceInPlace(f);
}

// Must run on sendChain_. Outcomes are: queued because sending is not possible now, delivered,
// cancelled, found to be delivered after all, or failed and queued with its error.
Task<bool> ChatController::finishSendUnlocked(Alive a, std::string tempId, json payload, Message bubble) {
  // The job may have waited behind other sends, long enough for the message to be deleted or the
  // controller to stop.
  if (!a.ok(this) || sendCancelled(tempId)) co_return false;
  const auto start = platform::clock().steadyNow();
  // Kept apart from the copy given to deliverPayload, so the outbox receives the clear payload
  // rather than anything prepared for the wire.
  json row = payload;
  row["conversationId"] = conversationId_;
  // Not a failure: the bubble stays pending without the failed mark and the row is stored without
  // an error text.
  if (cannotSendNow()) {
    if (db_) {
      auto t = db_->enqueueOutbox(conversationId_, tempId, row);
      co_await std::move(t);
      if (!a.ok(this)) co_return false;
    }
    invalidateOutboxCount();
    logComposerSendSuspicious("chat.send queued offline " + tempId);
    co_return false;
  }
  std::exception_ptr failure;
  try {
    // deliverPayload takes this by reference and adds to it, so it needs a variable of its own
    // that lives until the wait ends.
    json wire = payload;
    auto t = deliverPayload(tempId, wire);
    co_await std::move(t);
  } catch (...) {
    // The error is only stored here because co_await is not allowed inside a handler, and the
    // steps that follow have to wait.
    failure = std::current_exception();
  }
  // With the controller gone nothing more can be updated, but the result still tells whether
  // delivery succeeded.
  if (!a.ok(this)) co_return !failure;
  if (!failure) {
    if (db_) {
      auto t = db_->removeOutbox(tempId);
      co_await std::move(t);
      if (!a.ok(this)) co_return true;
    }
    invalidateOutboxCount();
    logComposerSendIfSlow(elapsedSince(start), "chat.send delivered " + tempId + " type=" + bubble.type, 3000);
    co_return true;
  }
  // A message deleted during its delivery gets no failed bubble and no outbox row.
  if (sendCancelled(tempId)) co_return false;
  // An error does not prove that the server rejected the message; the answer may have been lost on
  // the way back. A match among the known messages settles the bubble, where queueing it would
  // send it twice.
  auto dupTask = findDeliveredDuplicate(payload);
  auto dup = co_await std::move(dupTask);
  if (!a.ok(this)) co_return dup.has_value();
  if (dup) {
    finalizeWithServerMessage(tempId, *dup);
    if (db_) {
      auto t = db_->removeOutbox(tempId);
      co_await std::move(t);
      if (!a.ok(this)) co_return true;
    }
    invalidateOutboxCount();
    co_return true;
  }
  markFailed(tempId, bubble);
  // Edits waiting in serverIdForOutgoingEdit get the error now and need not run into their time
  // limit.
  failTempId(tempId, failure);
  const std::string error = errorText(failure);
  if (db_) {
    auto t = db_->enqueueOutbox(conversationId_, tempId, row, error);
    co_await std::move(t);
    if (!a.ok(this)) co_return false;
  }
  invalidateOutboxCount();
  logComposerSendSuspicious("chat.send queued " + tempId + " (outbox): " + error);
  co_return false;
}

// Takes the payload through optional encryption, then the socket, then HTTP if the socket is down,
// and finally settles the bubble. The payload is a reference, so the caller must keep it alive
// until the task ends. Failures are thrown; the callers decide about the outbox.
Task<json> ChatController::deliverPayload(std::string tempId, json& payload) {
  auto a = alive();
  const auto start = platform::clock().steadyNow();
  payload["conversationId"] = conversationId_;
  if (!payload.contains("clientSendId")) payload["clientSendId"] = tempId;
  auto e2e = container_->read(e2eServiceProvider);
  auto conv = conversation();
  // Automatic encryption is tried for an unknown conversation, or for a one-to-one chat that has
  // neither enabled it nor opted out.
  if (!conv || (!conv->isGroup() && !conv->e2eEnabled && !conv->e2eOptOut)) {
    auto t = e2e->maybeAutoEnableE2e(conversationId_);
    co_await std::move(t);
    if (!a.ok(this)) throw StateError("chat closed");
    // Read again because the call above may have changed the conversation.
    conv = conversation();
  }
  json wire = payload;
  std::optional<json> fallbackPayload;
  std::optional<std::string> fallbackPlaintext;
  if (conv && conv->e2eEnabled) {
    const std::string me = meId();
    // The message is encrypted for the first member who is not this user; without one, sending
    // stops with an error.
    auto peer = std::find_if(conv->members.begin(), conv->members.end(), [&](const std::string& m) { return m != me; });
    if (peer == conv->members.end()) throw std::runtime_error("No member to encrypt for");
    auto keys = e2e->ensureKeysPublishedForSend();
    co_await std::move(keys);
    // The server's answer carries the encrypted form. The clear payload is kept to fill the bubble
    // if that answer cannot be decrypted here.
    fallbackPayload = payload;
    const std::string type = textAt(payload, "type");
    // Only text and code have their content in the text field alone; other types rely on the
    // payload fallback.
    if (type.empty() || type == "text" || type == "code") fallbackPlaintext = textAt(payload, "text");
    auto wrap = e2e->wrapOutgoingPayloadOrFallback(conversationId_, *peer, payload);
    json wrapped = co_await std::move(wrap);
    if (!a.ok(this)) throw StateError("chat closed");
    // An encrypted chat never falls back to clear text on the wire.
    if (!isEncryptedEnvelope(wrapped)) throw std::runtime_error("Encryption failed");
    wire = std::move(wrapped);
    // Set again because the wrapped envelope has replaced the payload that carried it.
    wire["conversationId"] = conversationId_;
  }
  json server;
  std::optional<std::string> socketDown;
  if (!socket_) {
    socketDown = "Not connected";
  } else {
    try {
      auto emit = socket_->emitWithAck("message:send", wire);
      json ack = co_await std::move(emit);
      if (!objectAt(ack, "message")) throw std::runtime_error("Request failed");
      server = ack["message"];
      logComposerSendIfSlow(elapsedSince(start), "deliver " + tempId + " socket ack id=" + textAt(server, "id"), 3000);
    } catch (const StateError& e) {
      socketDown = e.what();
    }
  }
  if (!a.ok(this)) throw StateError("chat closed");
  if (socketDown) {
    logComposerSendSuspicious("deliver " + tempId + " socket down → HTTP POST (" + *socketDown + ")");
    auto post = postMessageHttpWithGatewayRetry(api(), wire, tempId);
    server = co_await std::move(post);
    if (!a.ok(this)) throw StateError("chat closed");
    logComposerSendIfSlow(elapsedSince(start), "deliver " + tempId + " HTTP ok id=" + textAt(server, "id"), 3000);
  }
  // The user deleted the message while it was on its way. The server copy is withdrawn, and the
  // return comes before anything is stored or shown.
  if (sendCancelled(tempId)) {
    auto discard = discardCancelledDelivery(tempId, textAt(server, "id"));
    co_await std::move(discard);
    co_return server;
  }
  if (db_) {
    // The server row is saved before decryption, so it is kept even if the controller stops during
    // the wait further down.
    auto up = db_->upsertMessages({server});
    co_await std::move(up);
    if (!a.ok(this)) throw StateError("chat closed");
  }
  Message parsed = Message::fromJson(server);
  auto resolve = resolveE2eMessage(parsed, fallbackPayload, fallbackPlaintext);
  Message resolved = co_await std::move(resolve);
  if (!a.ok(this)) throw StateError("chat closed");
  // Written once more, now from the resolved message together with the server row.
  storeRow(storageRowForMessage(resolved, server));
  finalizeWithServerMessage(tempId, resolved);
  co_return server;
}

// Removes the outbox row first, so no replay can send the message again, then asks the server to
// delete what it has accepted. Without a server id or a socket there is nothing to ask, and a
// failed request is ignored.
Task<void> ChatController::discardCancelledDelivery(std::string tempId, std::string serverId) {
  if (db_) {
    auto t = db_->removeOutbox(tempId);
    co_await std::move(t);
  }
  invalidateOutboxCount();
  if (serverId.empty() || !socket_) co_return;
  try {
    auto t = socket_->emitWithAck("message:delete", json{{"messageId", serverId}});
    co_await std::move(t);
  } catch (...) {
  }
}

Task<json> ChatController::postMessageHttpWithGatewayRetry(std::shared_ptr<ApiClient> api, json payload,
                                                           std::string tempId) {
  // Only gateway answers and transient network errors are repeated. A 404 goes to the caller on
  // the first attempt, and so does an answer without a message.
  const std::string path = messagesPath();
  for (int attempt = 1;; ++attempt) {
    // Declared outside the try block because the log line and the delay come after the handler,
    // where waiting is allowed.
    std::string label;
    try {
      auto t = apiPost(*api, path, payload);
      auto res = co_await std::move(t);
      if (!objectAt(res.data, "message")) throw std::runtime_error("The answer carries no message");
      co_return res.data["message"];
    } catch (const ApiException& e) {
      const auto st = e.status();
      // An error without a status can still be repeated if it counts as a transient network error.
      const bool retry = (st && (*st == 502 || *st == 503 || *st == 504)) || isTransientNetworkError(e);
      // On the last attempt the original exception goes on unchanged.
      if (!retry || attempt >= kHttpAttempts) throw;
      label = st ? std::to_string(*st) : std::string(platform::http::failureKindName(e.kind));
    }
    logComposerSendSuspicious("deliver " + tempId + " HTTP " + label + " → retry " + std::to_string(attempt) + "/3");
    // The pause grows with the attempt: one step after the first failure, two steps after the
    // second.
    co_await platform::delay(kHttpRetryStep * attempt);
  }
}

// Replaces the bubble with the confirmed message so that the list holds one entry for it. Both the
// send answer and the realtime echo can arrive here, in either order, so a second call for the
// same message must merge and not add.
void ChatController::finalizeWithServerMessage(const std::string& tempId, const Message& server) {
  if (sendCancelled(tempId)) return;
  MessageList list = state().messages;
  Message confirmed;
  const auto bubbleAt = list.indexOf(tempId);
  if (bubbleAt && tempId != server.id) {
    const Message& b = list[*bubbleAt];
    // Starts from the server's version and fills gaps from the bubble, such as clear text or media
    // details that the server's answer lacks.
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
    // The bubble's time is kept, so the message does not jump to another place when it is
    // confirmed.
    confirmed.createdAt = b.createdAt;
    confirmed.pending = false;
    confirmed.failed = false;
    // Keeps the link to the temporary id, by which edit can still find the message.
    if (!confirmed.clientSendId) confirmed.clientSendId = b.clientSendId ? b.clientSendId : std::optional(tempId);
  } else {
    // Confirmed already (the realtime echo came first): merge as any update of the entry, so
    // its time, receipts and reactions are kept.
    const auto existing = list.indexOf(server.id);
    confirmed = existing ? mergeUpsertedMessage(list[*existing], server) : server;
  }
  // The bubble and any copy of the server id make room for the one confirmed entry.
  MessageChanges changes;
  bool known = false;
  // With bubble t1 and server id s9, t1 is erased and reported as removed. If the echo had already
  // added s9, that copy goes too and s9 is reported as changed; otherwise it is reported as added.
  for (const std::string* id : {&tempId, &server.id})
    while (auto at = list.indexOf(*id)) {
      // The position is looked up again on each pass, since erasing shifts the entries behind it.
      list.erase(*at);
      if (*id == server.id)
        known = true;
      else if (std::find(changes.removed.begin(), changes.removed.end(), *id) == changes.removed.end())
        changes.removed.push_back(*id);
    }
  (known ? changes.changed : changes.added).push_back(server.id);
  placeSorted(list, std::make_shared<const Message>(confirmed));
  publish(std::move(list), std::move(changes));
  // The stored row of the bubble goes as well, or it would come back beside the confirmed message
  // on the next load.
  if (server.id != tempId && db_) auto t = db_->deleteMessage(tempId);
  if (confirmed.media && !confirmed.media->url.empty())
    SentMediaLocalRegistry::instance().linkMessage(server.id, confirmed.media->url);
  // Comes after the publish, so an edit that wakes up finds the message under its server id.
  completeTempId(tempId, server.id);
}

// Looks through the list first and then through a limited number of stored rows, which may hold
// messages the list has not loaded. Without a known user nothing can be matched.
Task<std::optional<Message>> ChatController::findDeliveredDuplicate(json payload) {
  auto a = alive();
  const std::string me = meId();
  if (me.empty()) co_return std::nullopt;
  for (const auto& m : state().messages)
    if (outgoingPayloadMatchesDeliveredMessage(m, payload, me)) co_return m;
  if (!db_) co_return std::nullopt;
  auto load = db_->loadMessages(conversationId_, kDuplicateScanRows);
  auto rows = co_await std::move(load);
  for (const auto& r : rows) {
    // A stored row that cannot be parsed is skipped, so it does not end the search.
    try {
      Message m = Message::fromJson(r);
      if (outgoingPayloadMatchesDeliveredMessage(m, payload, me)) co_return m;
    } catch (...) {
    }
  }
  co_return std::nullopt;
}

// Several edits can wait for the same id. Their entries are collected and erased before any is
// completed, because a resumed waiter may work on tempCompleters_ itself.
void ChatController::completeTempId(const std::string& tempId, const std::string& serverId) {
  auto range = tempCompleters_.equal_range(tempId);
  std::vector<std::shared_ptr<platform::Completer<std::string>>> waiters;
  for (auto it = range.first; it != range.second; ++it) waiters.push_back(it->second);
  tempCompleters_.erase(tempId);
  for (auto& w : waiters) w->complete(serverId);
}

// Counterpart of completeTempId: each waiter receives the same exception, again after its entry
// has been erased.
void ChatController::failTempId(const std::string& tempId, std::exception_ptr error) {
  auto range = tempCompleters_.equal_range(tempId);
  std::vector<std::shared_ptr<platform::Completer<std::string>>> waiters;
  for (auto it = range.first; it != range.second; ++it) waiters.push_back(it->second);
  tempCompleters_.erase(tempId);
  for (auto& w : waiters) w->fail(error);
}

void ChatController::invalidateOutboxCount() {
  if (container_) platform::state::notifierOf(*container_, outboxRevisionProvider).bump();
}

// ---- outbox ----------------------------------------------------------------------------

Task<void> ChatController::hydrateOutboxBubbles(Alive a) {
  // Rebuilds the bubbles of messages still waiting in the outbox, for instance after a restart.
  // Upserting by row id means that a bubble already in the list is not doubled.
  const std::string me = meId();
  if (me.empty() || !db_) co_return;
  auto load = db_->loadOutbox(conversationId_);
  auto rows = co_await std::move(load);
  if (!a.ok(this)) co_return;
  for (const auto& row : rows) {
    // The user deleted this message, so its bubble must not return even if the row has not been
    // removed yet.
    if (cancelledSends_.count(row.id)) continue;
    // A copy restored settled from the stored messages is rebuilt as the pending bubble it is.
    if (auto existing = findById(row.id); existing && (existing->pending || !isOptimisticTempId(existing->id)))
      continue;
    const json& p = row.payload;
    Message b;
    b.id = row.id;
    b.conversationId = conversationId_;
    b.senderId = me;
    b.pending = true;
    // A row with two attempts is shown as still pending, one with three as failed.
    b.failed = row.attempts >= 3;
    b.clientSendId = row.id;
    if (p.contains("text") && p["text"].is_string()) b.text = p["text"].get<std::string>();
    // A row of this kind still needs its upload, so its media exist only as a local file. Other
    // rows hold a finished payload.
    if (isOutboxUploadThenSend(p)) {
      const std::string localPath = textAt(p, "localPath");
      const std::string pendingUrl = pendingMediaUrlForTempId(row.id);
      // Registers the local file under the pending address again, so that the bubble's media
      // address leads to a file.
      if (!localPath.empty()) SentMediaLocalRegistry::instance().registerPath(pendingUrl, localPath, row.id);
      const std::string thumbPath = textAt(p, "thumbPath");
      const std::string thumbUrl = textAt(p, "thumbUrl");
      if (!thumbPath.empty() && !thumbUrl.empty()) SentMediaLocalRegistry::instance().registerPath(thumbUrl, thumbPath);
      // An upload row without a type counts as an image, while a finished payload below counts as
      // text.
      b.type = textAt(p, "type").empty() ? "image" : textAt(p, "type");
      MediaInfo media;
      media.url = pendingUrl;
      if (!thumbUrl.empty()) media.thumbUrl = thumbUrl;
      media.mimeType = pendingMediaMime(textAt(p, "fileName"), textAt(p, "mimeType"), b.type);
      if (!textAt(p, "fileName").empty()) media.name = textAt(p, "fileName");
      if (!textAt(p, "appName").empty()) media.appName = textAt(p, "appName");
      if (!textAt(p, "appVersion").empty()) media.appVersion = textAt(p, "appVersion");
      b.media = media;
      // Upload rows carry the time at which they were queued, in milliseconds, so the bubble
      // returns to its old place. Other rows take the current time.
      b.createdAt = p.contains("createdAtMs") && p["createdAtMs"].is_number()
                        ? Timestamp(std::chrono::milliseconds(p["createdAtMs"].get<std::int64_t>()))
                        : now();
    } else {
      b.type = textAt(p, "type").empty() ? "text" : textAt(p, "type");
      // A malformed part leaves the bubble without that part, and the remaining rows are still
      // restored.
      try {
        if (objectAt(p, "media")) b.media = MediaInfo::fromJson(p["media"]);
        if (objectAt(p, "sticker")) b.sticker = StickerRef::fromJson(p["sticker"]);
        if (objectAt(p, "emoji")) b.emoji = AnimatedEmojiRef::fromJson(p["emoji"]);
      } catch (...) {
      }
      if (isEffectName(textAt(p, "bubbleEffect"))) b.bubbleEffect = textAt(p, "bubbleEffect");
      if (p.contains("stickerSize") && p["stickerSize"].is_number()) b.stickerSize = p["stickerSize"].get<double>();
      if (!textAt(p, "clientSendId").empty()) b.clientSendId = textAt(p, "clientSendId");
      b.createdAt = now();
    }
    upsert(b);
  }
}

// Queued messages take the same chain as new ones, so a replay cannot overlap with a send in
// progress.
Task<void> ChatController::sendQueuedOnChain(std::string rowId, json payload) {
  auto job = [this, rowId, payload]() { return sendQueuedUnlocked(rowId, payload); };
  auto t = sendChain_.run(std::move(job));
  co_await std::move(t);
}

// A finished payload goes straight to the send chain. An upload row is uploaded first, and the
// payload that comes out of it is then sent. Errors pass to the caller and leave the local file
// for the next attempt.
Task<void> ChatController::processOutboxItem(std::string rowId, json payload) {
  if (!isOutboxUploadThenSend(payload)) {
    auto t = sendQueuedOnChain(rowId, payload);
    co_await std::move(t);
    co_return;
  }
  // The upload waits in the upload queue without holding the send chain; only the final send
  // takes the chain, so an upload queued ahead that sends into this chat cannot wait on us.
  auto job = [this, rowId, payload]() { return uploadOfflineMedia(rowId, payload); };
  auto upload = uploadQueue().run(std::move(job));
  json sendPayload = co_await std::move(upload);
  auto t = sendQueuedOnChain(rowId, sendPayload);
  co_await std::move(t);
  const std::string localPath = textAt(payload, "localPath");
  std::error_code ec;
  // Reached only after the send succeeded. The path may be the user's own file if staging fell
  // back to the source, so only files inside the staging directory are deleted. A failed removal
  // is ignored.
  if (!localPath.empty() && isInsideOutboxStaging(localPath) && fs::exists(localPath, ec)) fs::remove(localPath, ec);
}

// Uploads the file and returns the payload for the message that will carry it. It sends nothing
// itself.
Task<json> ChatController::uploadOfflineMedia(std::string rowId, json payload) {
  auto a = alive();
  const std::string localPath = textAt(payload, "localPath");
  if (localPath.empty()) throw std::runtime_error("Missing localPath for offline media outbox");
  const std::string type = textAt(payload, "type").empty() ? "image" : textAt(payload, "type");
  std::string fileName = textAt(payload, "fileName");
  // Falls back to the last part of the path: /tmp/a/report.pdf gives report.pdf.
  if (fileName.empty()) fileName = fs::path(localPath).filename().string();
  auto conv = conversation();
  // Without the end-to-end media pipeline an encrypted chat never gets a clear upload.
  if (conv && conv->e2eEnabled) throw std::runtime_error("Outbox media send failed");
  auto post = postMediaFile(api(), localPath, fileName);
  json media = co_await std::move(post);
  if (!a.ok(this)) throw StateError("chat closed");
  // The type recorded when the file was queued wins over the server's, except for images, where
  // the server's answer stands.
  if (!textAt(payload, "mimeType").empty() && type != "image") media["mimeType"] = textAt(payload, "mimeType");
  if (type == "file") {
    if (!textAt(payload, "appName").empty()) media["appName"] = textAt(payload, "appName");
    if (!textAt(payload, "appVersion").empty()) media["appVersion"] = textAt(payload, "appVersion");
  }
  // Zero and negative durations count as unknown. Fractions are cut off, so 1500.7 becomes 1500.
  if (payload.contains("durationMs") && payload["durationMs"].is_number() && payload["durationMs"].get<double>() > 0)
    media["durationMs"] = static_cast<std::int64_t>(payload["durationMs"].get<double>());
  MediaInfo parsed = MediaInfo::fromJson(media);
  // The bubble gets the uploaded media now, before the send has its turn on the chain.
  patchPendingMedia(rowId, parsed);
  json out{{"conversationId", conversationId_}, {"type", type}, {"media", plainJson(parsed)}};
  if (payload.contains("text") && payload["text"].is_string()) out["text"] = payload["text"];
  if (!textAt(payload, "replyToId").empty()) out["replyToId"] = payload["replyToId"];
  // Falls back to the row id, which is also the bubble's id, so the confirmation can still be
  // matched.
  out["clientSendId"] = textAt(payload, "clientSendId").empty() ? rowId : textAt(payload, "clientSendId");
  co_return out;
}

// Merges the upload result with the media the bubble already shows. If the bubble has been deleted
// in the meantime, nothing is added.
void ChatController::patchPendingMedia(const std::string& rowId, const MediaInfo& uploaded) {
  auto bubble = findById(rowId);
  if (!bubble) return;
  Message b = *bubble;
  b.media = mergeMediaInfo(uploaded, bubble->media);
  upsert(b);
}

// Must run on sendChain_. Sends one outbox row and removes it only after success; an exception
// leaves the row for another attempt.
Task<void> ChatController::sendQueuedUnlocked(std::string rowId, json payload) {
  if (sendCancelled(rowId)) co_return;
  json p = payload;
  if (textAt(p, "clientSendId").empty()) p["clientSendId"] = rowId;
  // Entries such as the local path have meaning only on this device, so they are taken out before
  // the payload is compared or sent.
  stripOutboxLocalKeys(p);
  auto a = alive();
  // An earlier attempt may have reached the server without its answer coming back, so a delivered
  // copy is looked for before sending again.
  auto dupTask = findDeliveredDuplicate(p);
  auto dup = co_await std::move(dupTask);
  // Throws and does not just return, because processOutboxItem would take a normal return as
  // delivery and delete the staged file.
  if (!a.ok(this)) throw StateError("chat closed");
  if (dup) {
    finalizeWithServerMessage(rowId, *dup);
  } else {
    auto t = deliverPayload(rowId, p);
    co_await std::move(t);
    if (!a.ok(this)) throw StateError("chat closed");
  }
  if (db_) {
    auto t = db_->removeOutbox(rowId);
    co_await std::move(t);
  }
  if (a.ok(this)) invalidateOutboxCount();
}

// Shows a pending bubble, stores it, and writes an outbox row from which processOutboxItem later
// uploads and sends. True means the media was accepted for sending, not that it was delivered.
Task<bool> ChatController::queueOfflineMedia(std::string fileName, std::string localPath, std::string type,
                                             OfflineMediaOptions options) {
  auto a = alive();
  const std::string me = meId();
  if (me.empty()) co_return false;
  const std::string tempId = makeOptimisticTempId();
  // The file is staged first, so that the queued row does not depend on the original staying where
  // it is.
  auto stage = stageFile(localPath, tempId);
  const std::string staged = co_await std::move(stage);
  if (!a.ok(this)) co_return false;
  const std::string pendingUrl = pendingMediaUrlForTempId(tempId);
  SentMediaLocalRegistry::instance().registerPath(pendingUrl, staged, tempId);
  std::optional<std::string> thumbUrl;
  std::error_code ec;
  // A thumbnail whose file is missing gets no address, so the bubble does not point to nothing.
  if (options.thumbPath && !options.thumbPath->empty() && fs::exists(*options.thumbPath, ec)) {
    thumbUrl = pendingThumbUrlForTempId(tempId);
    SentMediaLocalRegistry::instance().registerPath(*thumbUrl, *options.thumbPath);
  }
  // Text made up only of blanks counts as not given.
  auto given = [](const std::optional<std::string>& s) { return s && !trimmedText(*s).empty(); };
  Message b;
  b.id = tempId;
  b.clientSendId = tempId;
  b.conversationId = conversationId_;
  b.senderId = me;
  b.type = type;
  MediaInfo media;
  media.url = pendingUrl;
  media.thumbUrl = thumbUrl;
  media.mimeType = pendingMediaMime(fileName, options.mimeType.value_or(""), type);
  media.name = fileName;
  media.size = 0;
  if (given(options.appName)) media.appName = options.appName;
  if (given(options.appVersion)) media.appVersion = options.appVersion;
  b.media = media;
  b.createdAt = now();
  b.pending = true;
  upsert(b);
  g_message("[ShareApk] pending bubble %s type=%s name=%s app=%s startUpload=%s", tempId.c_str(), type.c_str(),
            fileName.c_str(), given(options.appName) ? options.appName->c_str() : "-",
            options.startUpload ? "true" : "false");
  // The bubble's own row in the message store, separate from the outbox row below.
  // finalizeWithServerMessage deletes it once the server id is known.
  storeRow(json{{"id", tempId},
                {"conversationId", conversationId_},
                {"senderId", me},
                {"type", type},
                {"createdAt", formatIsoTime(b.createdAt)},
                {"pending", true},
                {"clientSendId", tempId},
                {"media", plainJson(media)}});
  // Holds what the upload needs after a restart. hydrateOutboxBubbles reads the same keys to
  // rebuild the bubble, so a key changed here has to change there and in uploadOfflineMedia too.
  json row{{kOutboxKindKey, kOutboxUploadThenSend},
           {"conversationId", conversationId_},
           {"type", type},
           {"localPath", staged},
           {"fileName", fileName},
           {"createdAtMs", toEpochMs(b.createdAt)},
           {"clientSendId", tempId}};
  if (given(options.mimeType)) row["mimeType"] = trimmedText(*options.mimeType);
  if (given(options.appName)) row["appName"] = *options.appName;
  if (given(options.appVersion)) row["appVersion"] = *options.appVersion;
  if (options.thumbPath && !options.thumbPath->empty()) row["thumbPath"] = *options.thumbPath;
  if (thumbUrl) row["thumbUrl"] = *thumbUrl;
  if (options.replyToId) row["replyToId"] = *options.replyToId;
  // The row must be saved before the flush below, which could not find it otherwise.
  if (db_) {
    auto t = db_->enqueueOutbox(conversationId_, tempId, row);
    co_await std::move(t);
    if (!a.ok(this)) co_return true;
  }
  invalidateOutboxCount();
  // Without startUpload the row just waits for a later flush.
  if (options.startUpload)
    if (auto service = container_->read(outboxServiceProvider)) auto f = service->flush();
  co_return true;
}

// Repeats the send from the stored outbox row, not from the bubble, because the row has the full
// payload and the local path. Without a row, or without a database, nothing happens.
Task<void> ChatController::retrySend(std::string messageId) {
  auto a = alive();
  auto msg = findById(messageId);
  const std::string me = meId();
  if (!msg || me.empty() || !db_) co_return;
  auto load = db_->loadOutbox(conversationId_);
  auto rows = co_await std::move(load);
  if (!a.ok(this)) co_return;
  auto row = std::find_if(rows.begin(), rows.end(), [&](const OutboxEntry& r) { return r.id == messageId; });
  if (row == rows.end()) co_return;
  // Read again, since the message may have been deleted or changed while the outbox was loading.
  msg = findById(messageId);
  if (!msg) co_return;
  // A fresh copy with failed left at its default, so the bubble shows as pending during the new
  // attempt.
  Message p;
  p.id = msg->id;
  p.type = msg->type;
  p.text = msg->text;
  p.media = msg->media;
  p.location = msg->location;
  p.contact = msg->contact;
  p.sticker = msg->sticker;
  p.emoji = msg->emoji;
  p.createdAt = msg->createdAt;
  p.bubbleEffect = msg->bubbleEffect;
  p.clientSendId = msg->clientSendId ? msg->clientSendId : std::optional(msg->id);
  p.conversationId = conversationId_;
  p.senderId = me;
  p.pending = true;
  replaceInPlace(p);
  std::exception_ptr failure;
  try {
    auto t = processOutboxItem(row->id, row->payload);
    co_await std::move(t);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  // Puts the failed mark back if the controller is still there. The error reaches the caller in
  // either case.
  if (a.ok(this)) {
    Message f = p;
    f.failed = true;
    f.stickerSize = msg->stickerSize;
    replaceInPlace(f);
  }
  std::rethrow_exception(failure);
}

// ---- operations on one message -------------------------------------------------------

namespace {
// The socket is held by value, so it stays alive until the answer arrives. A missing socket
// becomes the same error type that deliverPayload treats as not connected.
Task<json> emitOrFail(std::shared_ptr<SocketService> socket, std::string event, json payload) {
  if (!socket) throw StateError("Not connected");
  auto t = socket->emitWithAck(std::move(event), std::move(payload));
  co_return co_await std::move(t);
}
}  // namespace

// An edit needs the server's id, which a message still being sent does not have. This returns it
// at once if known, fails at once for a message marked failed, and otherwise waits for
// completeTempId or failTempId up to a time limit.
Task<std::string> ChatController::serverIdForOutgoingEdit(std::string id) {
  auto a = alive();
  if (auto s = serverIdAfterOptimisticSend(id, state().messages)) co_return *s;
  if (auto m = findById(id); m && m->failed) throw std::runtime_error("Message was not delivered");
  auto waiter = std::make_shared<platform::Completer<std::string>>();
  auto wait = waiter->task();
  tempCompleters_.emplace(id, waiter);
  // Goes through completeTempId so that the entry added just above is taken out of the map as
  // well.
  if (auto s = serverIdAfterOptimisticSend(id, state().messages)) completeTempId(id, *s);
  bool timedOut = false;
  std::string serverId;
  try {
    auto limited = platform::withTimeout(std::move(wait), kEditWaitLimit, "Edit");
    serverId = co_await std::move(limited);
  } catch (const platform::TimeoutError&) {
    timedOut = true;
  }
  if (timedOut) {
    if (a.ok(this)) {
      // Compares the waiter itself, not the id, because other edits of the same message may still
      // be waiting under that id.
      for (auto it = tempCompleters_.begin(); it != tempCompleters_.end();)
        it = it->second == waiter ? tempCompleters_.erase(it) : std::next(it);
    }
    waiter->fail(std::runtime_error("Message not delivered yet"));
    throw std::runtime_error("Message not delivered yet");
  }
  co_return serverId;
}

// Shows the new text once the server id is known, before the server has accepted the edit, and
// then merges the answer.
Task<void> ChatController::edit(std::string messageId, std::string text) {
  auto a = alive();
  // Taken before any wait, so the edit carries the time it was made even if delivery of the
  // original takes a while.
  const Timestamp editAt = now();
  auto idTask = serverIdForOutgoingEdit(messageId);
  const std::string serverId = co_await std::move(idTask);
  if (!a.ok(this)) throw StateError("chat closed");
  for (const auto& m : state().messages) {
    // The entry may be listed under the server id or the temporary id, or be linked to the latter
    // through clientSendId.
    if (m.id == serverId || m.id == messageId || (m.clientSendId && *m.clientSendId == messageId)) {
      Message local = m;
      local.text = text;
      local.editedAt = editAt;
      upsert(local);
      // The loop must end here, since upsert can publish a new list and invalidate the iteration.
      break;
    }
  }
  auto emit = emitOrFail(socket_, "message:edit", json{{"messageId", serverId}, {"text", text}});
  json ack = co_await std::move(emit);
  if (!a.ok(this)) throw StateError("chat closed");
  if (!objectAt(ack, "message")) throw std::runtime_error("Request failed");
  const json raw = ack["message"];
  // The new text is the fallback for an encrypted answer that cannot be decrypted here.
  auto resolve = resolveE2eMessage(Message::fromJson(raw), std::nullopt, text);
  Message resolved = co_await std::move(resolve);
  if (!a.ok(this)) throw StateError("chat closed");
  // What the user typed wins over whatever text came back.
  if (resolved.text != text) resolved.text = text;
  if (!resolved.editedAt) resolved.editedAt = editAt;
  storeRow(storageRowForMessage(resolved, raw));
  upsert(resolved);
}

// A deletion for this user alone removes the entry at once, and an unsent message ends there.
// Otherwise the server is told, and the list changes for a shared deletion when the event reaches
// onMessageDeleted.
Task<void> ChatController::deleteMessage(std::string messageId) {
  auto msg = findById(messageId);
  const std::string me = meId();
  if (msg && !me.empty() && deletesMessageForMeOnly(*msg, me)) {
    removeMessageLocally(messageId);
    if (msg->pending || msg->failed || isOptimisticTempId(messageId)) {
      // The server never saw it: no replay or in-flight send may deliver it later.
      cancelledSends_.insert(messageId);
      // Later checks may use either the bubble's id or the clientSendId, so both are recorded. A
      // send already on its way is then withdrawn by deliverPayload.
      if (msg->clientSendId) cancelledSends_.insert(*msg->clientSendId);
      if (db_) {
        auto t = db_->removeOutbox(messageId);
        co_await std::move(t);
      }
      invalidateOutboxCount();
      co_return;
    }
  }
  auto emit = emitOrFail(socket_, "message:delete", json{{"messageId", messageId}});
  co_await std::move(emit);
}

// Nothing changes on screen until the server answers, so a failed reaction leaves the message as
// it was. Errors are dropped.
Task<void> ChatController::react(std::string messageId, std::string emoji) {
  auto a = alive();
  try {
    auto emit = emitOrFail(socket_, "message:react", json{{"messageId", messageId}, {"emoji", emoji}});
    json ack = co_await std::move(emit);
    if (!a.ok(this) || !objectAt(ack, "message")) co_return;
    const json raw = ack["message"];
    storeRow(raw);
    auto resolve = resolveE2eMessage(Message::fromJson(raw));
    Message resolved = co_await std::move(resolve);
    if (a.ok(this)) upsert(resolved);
  } catch (...) {
  }
}

Task<void> ChatController::setStickerSize(std::string messageId, double size) {
  // Sizes outside the range are pulled to its edge: 20 becomes 80 and 300 becomes 240. The clamped
  // value is both shown and sent.
  size = std::clamp(size, 80.0, 240.0);
  if (auto m = findById(messageId)) {
    Message local = *m;
    local.stickerSize = size;
    // The size is held in the message and in the sticker, and both must agree.
    if (local.sticker) local.sticker->size = size;
    upsert(local);
  }
  auto request = emitAndMerge("message:stickerSize", json{{"messageId", messageId}, {"size", size}});
  co_await std::move(request);
}

// Shows the effect at once and then merges the server's version. An error in the request goes to
// the caller.
Task<void> ChatController::setBubbleEffect(std::string messageId, std::string effect) {
  if (auto m = findById(messageId)) {
    Message local = *m;
    local.bubbleEffect = effect;
    upsert(local);
  }
  auto request = emitAndMerge("message:bubbleEffect", json{{"messageId", messageId}, {"bubbleEffect", effect}});
  co_await std::move(request);
}

// Shared by the sticker size and bubble effect changes. An answer without a message changes
// nothing, so the value shown beforehand stays.
Task<void> ChatController::emitAndMerge(std::string event, json payload) {
  auto a = alive();
  auto emit = emitOrFail(socket_, std::move(event), std::move(payload));
  json ack = co_await std::move(emit);
  if (!a.ok(this) || !objectAt(ack, "message")) co_return;
  auto resolve = resolveE2eMessage(Message::fromJson(ack["message"]));
  Message resolved = co_await std::move(resolve);
  if (a.ok(this)) upsert(resolved);
}

// The text is returned to the caller even if the controller has stopped meanwhile; only the cached
// copy is skipped. Translations are kept per locale, so a second language does not replace the
// first.
Task<std::string> ChatController::translate(std::string messageId, std::string locale) {
  auto a = alive();
  auto t = api()->translateMessage(conversationId_, messageId, locale);
  std::string translation = co_await std::move(t);
  if (!a.ok(this) || translation.empty()) co_return translation;
  if (auto m = findById(messageId)) {
    Message local = *m;
    local.translations[locale] = translation;
    upsert(local);
  }
  co_return translation;
}

// Works like translate, but a message has one transcript, so a new one replaces the old. An empty
// result is returned without touching the message.
Task<std::string> ChatController::transcribe(std::string messageId) {
  auto a = alive();
  auto t = api()->transcribeMessage(conversationId_, messageId);
  std::string transcript = co_await std::move(t);
  if (!a.ok(this) || transcript.empty()) co_return transcript;
  if (auto m = findById(messageId)) {
    Message local = *m;
    local.transcript = transcript;
    upsert(local);
  }
  co_return transcript;
}

const platform::state::NotifierProviderFamily<ChatController, std::string> chatProvider({.name = "chat"});

}  // namespace vantrel
