#include "application/core/chat/chat_sender.h"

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
#include "application/services/upload/media_upload_queue.h"
#include "application/core/upload/upload_video_prepare.h"
#include "platform/async/delay.h"
#include "platform/async/guarded.h"
#include "platform/async/with_timeout.h"
#include "platform/async/worker_pool.h"
#include "platform/http/request.h"

namespace vantrel {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;
using platform::Task;
using chatjson::objectAt;
using chatjson::textAt;
using namespace std::chrono_literals;

namespace {

bool isEffectName(const std::string& e) { return e == "shake" || e == "sight" || e == "slap"; }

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

long long elapsedSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(platform::clock().steadyNow() - start).count();
}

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

std::optional<ReplyRef> ChatSender::replyRefFromPayload(const ordered_json& payload) {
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
  if (isEffectName(textAt(payload, "bubbleEffect"))) b.bubbleEffect = textAt(payload, "bubbleEffect");
  return b;
}

Task<bool> ChatSender::send(ordered_json payload, bool awaitDelivery) {
  const std::string me = host_.meId();
  if (me.empty() || !payload.is_object()) co_return false;
  if (textAt(payload, "type") == "galleryAlbum") {
    if (!objectAt(payload, "galleryAlbum")) co_return false;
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
  row["conversationId"] = host_.conversationId();
  auto keep = keepInOutbox(tempId, std::move(row), std::nullopt);
  co_await platform::guarded(life, std::move(keep));
  invalidateOutboxCount();
  // The chain may start the job after the chat has closed: it then never runs.
  auto job = [this, life, tempId, payload, bubble]() {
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
    failure = std::current_exception();
  }
  inFlight_.erase(tempId);
  if (failure) std::rethrow_exception(failure);
  co_return delivered;
}

Task<bool> ChatSender::keepInOutbox(std::string tempId, ordered_json row, std::optional<std::string> error) {
  auto life = host_.openLifetime();
  bool stored = false;
  if (auto db = host_.db()) {
    auto t = db->enqueueOutbox(host_.conversationId(), tempId, row, error);
    stored = co_await platform::guarded(life, std::move(t));
  }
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
  if (unstoredRetry_.isActive() || unstored_.empty()) return;
  // 2 s, 4 s, 8 s ... then every 30 s while a row waits.
  const auto wait = std::chrono::milliseconds(std::min(30000, 2000 << std::min(unstoredRetries_, 4)));
  unstoredRetry_ = platform::Timer::once(wait, [this] { host_.spawn(storeUnstoredRows()); });
}

Task<void> ChatSender::storeUnstoredRows() {
  auto life = host_.openLifetime();
  ++unstoredRetries_;
  auto db = host_.db();
  if (db && !db->isOpen()) {
    auto open = db->init();
    co_await platform::guarded(life, std::move(open));
  }
  const auto pending = unstored_;
  for (const auto& [id, entry] : pending) {
    if (!db) break;
    if (!unstored_.count(id)) continue;  // settled meanwhile
    auto t = db->enqueueOutbox(host_.conversationId(), id, entry.row, entry.error);
    const bool stored = co_await platform::guarded(life, std::move(t));
    if (!stored) break;
    // A send settled while the write ran has removed its row again after it (same worker order).
    unstored_.erase(id);
  }
  if (unstored_.empty()) unstoredRetries_ = 0;
  invalidateOutboxCount();
  scheduleUnstoredRetry();
}

Task<void> ChatSender::forgetOutboxRow(std::string tempId) {
  auto life = host_.openLifetime();
  unstored_.erase(tempId);
  if (host_.db()) {
    auto t = host_.db()->removeOutbox(tempId);
    co_await platform::guarded(life, std::move(t));
  }
  invalidateOutboxCount();
}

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
  f.pending = true;
  f.failed = true;
  host_.replaceInPlace(f);
}

Task<bool> ChatSender::finishSendUnlocked(std::string tempId, ordered_json payload, Message bubble) {
  auto life = host_.openLifetime();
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
  std::exception_ptr failure;
  try {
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
  auto dupTask = findDeliveredDuplicate(payload);
  auto dup = co_await platform::guarded(life, std::move(dupTask));
  if (dup) {
    finalizeWithServerMessage(tempId, *dup);
    auto forget = forgetOutboxRow(tempId);
    co_await platform::guarded(life, std::move(forget));
    co_return true;
  }
  markFailed(tempId, bubble);
  failTempId(tempId, failure);
  const std::string error = errorText(failure);
  auto keep = keepInOutbox(tempId, row, error);
  co_await platform::guarded(life, std::move(keep));
  invalidateOutboxCount();
  logComposerSendSuspicious("chat.send queued " + tempId + " (outbox): " + error);
  co_return false;
}

Task<json> ChatSender::deliverPayload(std::string tempId, ordered_json& payload) {
  auto life = host_.openLifetime();
  const auto start = platform::clock().steadyNow();
  payload["conversationId"] = host_.conversationId();
  if (!payload.contains("clientSendId")) payload["clientSendId"] = tempId;
  auto e2e = host_.container().read(e2eServiceProvider);
  auto conv = host_.conversation();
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
    auto peer = std::find_if(conv->members.begin(), conv->members.end(), [&](const std::string& m) { return m != me; });
    if (peer == conv->members.end()) throw std::runtime_error("No member to encrypt for");
    auto keys = e2e->ensureKeysPublishedForSend();
    co_await platform::guarded(life, std::move(keys));
    fallbackPayload = payload;
    const std::string type = textAt(payload, "type");
    if (type.empty() || type == "text" || type == "code") fallbackPlaintext = textAt(payload, "text");
    auto wrap = e2e->wrapOutgoingPayloadOrFallback(host_.conversationId(), *peer, payload);
    ordered_json wrapped = co_await platform::guarded(life, std::move(wrap));
    // An encrypted chat never falls back to clear text on the wire.
    if (!isEncryptedEnvelope(wrapped)) throw std::runtime_error("Encryption failed");
    wire = std::move(wrapped);
    wire["conversationId"] = host_.conversationId();
  }
  json server;
  std::optional<std::string> socketDown;
  if (!host_.socket()) {
    socketDown = "Not connected";
  } else {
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
  auto resolve = e2e_.resolve(parsed, fallbackPayload, fallbackPlaintext);
  Message resolved = co_await platform::guarded(life, std::move(resolve));
  host_.storeRow(storageRowForMessage(resolved, server));
  finalizeWithServerMessage(tempId, resolved);
  co_return server;
}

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

Task<json> ChatSender::postMessageHttpWithGatewayRetry(std::shared_ptr<ApiClient> api, ordered_json payload,
                                                       std::string tempId) {
  const std::string path = host_.messagesPath();
  for (int attempt = 1;; ++attempt) {
    std::string label;
    try {
      auto t = apiPostInOrder(*api, path, payload);
      auto res = co_await std::move(t);
      if (!objectAt(res.data, "message")) throw std::runtime_error("The answer carries no message");
      co_return res.data["message"];
    } catch (const ApiException& e) {
      const auto st = e.status();
      const bool retry = (st && (*st == 502 || *st == 503 || *st == 504)) || isTransientNetworkError(e);
      if (!retry || attempt >= kChatHttpAttempts) throw;
      label = st ? std::to_string(*st) : std::string(platform::http::failureKindName(e.kind));
    }
    logComposerSendSuspicious("deliver " + tempId + " HTTP " + label + " → retry " + std::to_string(attempt) + "/3");
    co_await platform::delay(kChatHttpRetryStep * attempt);
  }
}

void ChatSender::finalizeWithServerMessage(const std::string& tempId, const Message& server) {
  if (sendCancelled(tempId)) return;
  MessageList list = host_.chatState().messages;
  Message confirmed;
  const auto bubbleAt = list.indexOf(tempId);
  if (bubbleAt && tempId != server.id) {
    const Message& b = list[*bubbleAt];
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
  host_.placeSorted(list, std::make_shared<const Message>(confirmed));
  host_.publish(std::move(list), std::move(changes));
  if (server.id != tempId && host_.db()) auto t = host_.db()->deleteMessage(tempId);
  if (confirmed.media && !confirmed.media->url.empty())
    SentMediaLocalRegistry::instance().linkMessage(server.id, confirmed.media->url);
  completeTempId(tempId, server.id);
}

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
    try {
      Message m = Message::fromJson(r);
      if (outgoingPayloadMatchesDeliveredMessage(m, payload, me)) co_return m;
    } catch (...) {
    }
  }
  co_return std::nullopt;
}

void ChatSender::completeTempId(const std::string& tempId, const std::string& serverId) {
  auto range = tempCompleters_.equal_range(tempId);
  std::vector<std::shared_ptr<platform::Completer<std::string>>> waiters;
  for (auto it = range.first; it != range.second; ++it) waiters.push_back(it->second);
  tempCompleters_.erase(tempId);
  for (auto& w : waiters) w->complete(serverId);
}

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

// ---- outbox ----------------------------------------------------------------------------

Task<void> ChatSender::hydrateOutboxBubbles() {
  auto life = host_.openLifetime();
  const std::string me = host_.meId();
  if (me.empty() || !host_.db()) co_return;
  auto load = host_.db()->loadOutbox(host_.conversationId());
  auto rows = co_await platform::guarded(life, std::move(load));
  for (const auto& row : rows) {
    // A send under way shows its own bubble (and may have just confirmed it).
    if (cancelledSends_.count(row.id) || inFlight_.count(row.id)) continue;
    // A copy restored settled from the stored messages is rebuilt as the pending bubble it is.
    if (auto existing = host_.findById(row.id); existing && (existing->pending || !isOptimisticTempId(existing->id)))
      continue;
    const ordered_json& p = row.payload;
    Message b;
    b.id = row.id;
    b.conversationId = host_.conversationId();
    b.senderId = me;
    b.pending = true;
    b.failed = row.attempts >= 3;
    b.clientSendId = row.id;
    if (p.contains("text") && p["text"].is_string()) b.text = p["text"].get<std::string>();
    if (isOutboxUploadThenSend(p)) {
      const std::string localPath = textAt(p, "localPath");
      const std::string pendingUrl = pendingMediaUrlForTempId(row.id);
      if (!localPath.empty()) SentMediaLocalRegistry::instance().registerPath(pendingUrl, localPath, row.id);
      const std::string thumbPath = textAt(p, "thumbPath");
      const std::string thumbUrl = textAt(p, "thumbUrl");
      if (!thumbPath.empty() && !thumbUrl.empty()) SentMediaLocalRegistry::instance().registerPath(thumbUrl, thumbPath);
      b.type = textAt(p, "type").empty() ? "image" : textAt(p, "type");
      MediaInfo media;
      media.url = pendingUrl;
      if (!thumbUrl.empty()) media.thumbUrl = thumbUrl;
      media.mimeType = pendingMediaMime(textAt(p, "fileName"), textAt(p, "mimeType"), b.type);
      if (!textAt(p, "fileName").empty()) media.name = textAt(p, "fileName");
      if (!textAt(p, "appName").empty()) media.appName = textAt(p, "appName");
      if (!textAt(p, "appVersion").empty()) media.appVersion = textAt(p, "appVersion");
      b.media = media;
      b.createdAt = p.contains("createdAtMs") && p["createdAtMs"].is_number()
                        ? Timestamp(std::chrono::milliseconds(p["createdAtMs"].get<std::int64_t>()))
                        : host_.now();
    } else {
      b.type = textAt(p, "type").empty() ? "text" : textAt(p, "type");
      try {
        if (objectAt(p, "media")) b.media = MediaInfo::fromJson(p["media"]);
        if (objectAt(p, "sticker")) b.sticker = StickerRef::fromJson(p["sticker"]);
        if (objectAt(p, "emoji")) b.emoji = AnimatedEmojiRef::fromJson(p["emoji"]);
      } catch (...) {
      }
      if (isEffectName(textAt(p, "bubbleEffect"))) b.bubbleEffect = textAt(p, "bubbleEffect");
      if (p.contains("stickerSize") && p["stickerSize"].is_number()) b.stickerSize = p["stickerSize"].get<double>();
      if (!textAt(p, "clientSendId").empty()) b.clientSendId = textAt(p, "clientSendId");
      b.createdAt = host_.now();
    }
    host_.upsert(b);
  }
}

Task<void> ChatSender::sendQueuedOnChain(std::string rowId, ordered_json payload) {
  auto life = host_.openLifetime();
  auto job = [this, life, rowId, payload]() {
    return runWhileOpen<void>(life, [=, this] { return sendQueuedUnlocked(rowId, payload); });
  };
  auto t = sendChain_.run(std::move(job));
  co_await platform::guarded(life, std::move(t));
}

Task<void> ChatSender::processOutboxItem(std::string rowId, ordered_json payload) {
  auto life = host_.openLifetime();
  if (!isOutboxUploadThenSend(payload)) {
    auto t = sendQueuedOnChain(rowId, payload);
    co_await platform::guarded(life, std::move(t));
    co_return;
  }
  // The upload waits in the upload queue without holding the send chain; only the final send
  // takes the chain, so an upload queued ahead that sends into this chat cannot wait on us.
  const std::string localPath = textAt(payload, "localPath");
  if (localPath.empty()) throw std::runtime_error("Missing localPath for offline media outbox");
  const std::string type = textAt(payload, "type").empty() ? "image" : textAt(payload, "type");
  std::string fileName = textAt(payload, "fileName");
  if (fileName.empty()) fileName = fs::path(localPath).filename().string();
  auto result = std::make_shared<std::optional<ordered_json>>();
  auto error = std::make_shared<std::exception_ptr>();
  auto memo = std::make_shared<ChatMediaUploadMemo>();
  MediaUploadWork work = [this, rowId, payload, result, memo](platform::CancellationToken cancel,
                                                              UploadProgressFn onProgress) {
    return uploadOfflineMediaInto(rowId, payload, result, memo, cancel, onProgress);
  };
  MediaUploadWaitOptions options;
  options.outboxId = rowId;
  options.onError = [error](std::exception_ptr e, const std::string&) { *error = e; };
  auto& queue = platform::state::notifierOf(host_.container(), mediaUploadQueueProvider);
  auto wait = queue.enqueueAndWait(host_.conversationId(), mediaUploadKindFromMessageType(type), fileName, localPath,
                                   host_.conversationId(), std::move(work), std::move(options));
  const MediaUploadWaitResult outcome = co_await platform::guarded(life, std::move(wait));
  if (outcome != MediaUploadWaitResult::success || !*result) {
    if (*error) std::rethrow_exception(*error);
    throw std::runtime_error("Outbox media send failed");
  }
  auto t = sendQueuedOnChain(rowId, **result);
  co_await platform::guarded(life, std::move(t));
  std::error_code ec;
  if (isInsideOutboxStaging(localPath) && fs::exists(localPath, ec)) fs::remove(localPath, ec);
}

Task<void> ChatSender::uploadOfflineMediaInto(std::string rowId, ordered_json payload,
                                              std::shared_ptr<std::optional<ordered_json>> result,
                                              std::shared_ptr<ChatMediaUploadMemo> memo,
                                              platform::CancellationToken cancel, UploadProgressFn onProgress) {
  auto life = host_.openLifetime();
  auto upload = uploadOfflineMedia(rowId, payload, memo, cancel, onProgress);
  *result = co_await platform::guarded(life, std::move(upload));
}

Task<ordered_json> ChatSender::uploadOfflineMedia(std::string rowId, ordered_json payload,
                                                  std::shared_ptr<ChatMediaUploadMemo> memo,
                                                  platform::CancellationToken cancel, UploadProgressFn onProgress) {
  auto life = host_.openLifetime();
  const std::string localPath = textAt(payload, "localPath");
  const std::string type = textAt(payload, "type").empty() ? "image" : textAt(payload, "type");
  std::string fileName = textAt(payload, "fileName");
  if (fileName.empty()) fileName = fs::path(localPath).filename().string();
  auto conv = host_.conversation();
  ChatMediaUploadRequest request;
  request.conversationId = host_.conversationId();
  request.e2e = conv && conv->e2eEnabled;
  request.type = type;
  request.localPath = localPath;
  request.fileName = fileName;
  if (!textAt(payload, "mimeType").empty()) request.mimeType = textAt(payload, "mimeType");
  if (!textAt(payload, "thumbPath").empty()) request.iconPath = textAt(payload, "thumbPath");
  request.imageHq = payload.contains("uploadImageHq") && payload["uploadImageHq"] == true;
  request.cancel = cancel;
  request.onProgress = onProgress;
  request.memo = memo;
  auto post = chatMediaUploader()(host_.api(), request);
  json media = co_await platform::guarded(life, std::move(post));
  if (type == "file") {
    const std::optional<std::string> appName = textAt(payload, "appName"), appVersion = textAt(payload, "appVersion");
    stampApkChatMetadata(media, appName, fileName, appVersion);
    stampMdxChatMetadata(media, fileName, localPath, appName, appVersion);
  }
  std::optional<std::int64_t> duration;
  if (payload.contains("durationMs") && payload["durationMs"].is_number() && payload["durationMs"].get<double>() > 0) {
    if (auto ms = truncatedWhole(payload["durationMs"].get<double>())) duration = *ms;
  }
  if (type == "video") {
    auto stamp = stampVideoSendMetadata(std::move(media), duration, localPath);
    media = co_await platform::guarded(life, std::move(stamp));
  } else if (duration) {
    media["durationMs"] = *duration;
  }
  MediaInfo parsed = MediaInfo::fromJson(media);
  patchPendingMedia(rowId, parsed);
  ordered_json out{{"conversationId", host_.conversationId()}, {"type", type}, {"media", parsed.toJson()}};
  if (payload.contains("text") && payload["text"].is_string()) out["text"] = payload["text"];
  if (!textAt(payload, "replyToId").empty()) out["replyToId"] = payload["replyToId"];
  out["clientSendId"] = textAt(payload, "clientSendId").empty() ? rowId : textAt(payload, "clientSendId");
  co_return out;
}

void ChatSender::patchPendingMedia(const std::string& rowId, const MediaInfo& uploaded) {
  auto bubble = host_.findById(rowId);
  if (!bubble) return;
  Message b = *bubble;
  b.media = mergeMediaInfo(uploaded, bubble->media);
  host_.upsert(b);
}

Task<void> ChatSender::sendQueuedUnlocked(std::string rowId, ordered_json payload) {
  if (sendCancelled(rowId)) co_return;
  ordered_json p = payload;
  if (textAt(p, "clientSendId").empty()) p["clientSendId"] = rowId;
  stripOutboxLocalKeys(p);
  auto life = host_.openLifetime();
  auto dupTask = findDeliveredDuplicate(p);
  auto dup = co_await platform::guarded(life, std::move(dupTask));
  if (dup) {
    finalizeWithServerMessage(rowId, *dup);
  } else {
    auto t = deliverPayload(rowId, p);
    co_await platform::guarded(life, std::move(t));
  }
  auto forget = forgetOutboxRow(rowId);
  co_await platform::guarded(life, std::move(forget));
}

Task<bool> ChatSender::queueOfflineMedia(std::string fileName, std::string localPath, std::string type,
                                             OfflineMediaOptions options) {
  auto life = host_.openLifetime();
  const std::string me = host_.meId();
  if (me.empty()) co_return false;
  const std::string tempId = makeOptimisticTempId();
  auto stage = stageFile(localPath, tempId);
  const std::string staged = co_await platform::guarded(life, std::move(stage));
  const std::string pendingUrl = pendingMediaUrlForTempId(tempId);
  SentMediaLocalRegistry::instance().registerPath(pendingUrl, staged, tempId);
  std::optional<std::string> thumbUrl;
  std::error_code ec;
  if (options.thumbPath && !options.thumbPath->empty() && fs::exists(*options.thumbPath, ec)) {
    thumbUrl = pendingThumbUrlForTempId(tempId);
    SentMediaLocalRegistry::instance().registerPath(*thumbUrl, *options.thumbPath);
  }
  auto given = [](const std::optional<std::string>& s) { return s && !trimmedText(*s).empty(); };
  Message b;
  b.id = tempId;
  b.clientSendId = tempId;
  b.conversationId = host_.conversationId();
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
  b.createdAt = host_.now();
  b.pending = true;
  host_.upsert(b);
  g_message("[ShareApk] pending bubble %s type=%s name=%s app=%s startUpload=%s", tempId.c_str(), type.c_str(),
            fileName.c_str(), given(options.appName) ? options.appName->c_str() : "-",
            options.startUpload ? "true" : "false");
  host_.storeRow(json{{"id", tempId},
                {"conversationId", host_.conversationId()},
                {"senderId", me},
                {"type", type},
                {"createdAt", formatIsoTime(b.createdAt)},
                {"pending", true},
                {"clientSendId", tempId},
                {"media", json(media.toJson())}});
  ordered_json row{{kOutboxKindKey, kOutboxUploadThenSend},
                   {"conversationId", host_.conversationId()},
                   {"type", type},
                   {"localPath", staged},
                   {"fileName", fileName}};
  if (given(options.mimeType)) row["mimeType"] = trimmedText(*options.mimeType);
  if (given(options.appName)) row["appName"] = *options.appName;
  if (given(options.appVersion)) row["appVersion"] = *options.appVersion;
  if (options.thumbPath && !options.thumbPath->empty()) row["thumbPath"] = *options.thumbPath;
  if (thumbUrl) row["thumbUrl"] = *thumbUrl;
  if (options.replyToId) row["replyToId"] = *options.replyToId;
  row["createdAtMs"] = toEpochMs(b.createdAt);
  row["clientSendId"] = tempId;
  auto keep = keepInOutbox(tempId, row, std::nullopt);
  const bool kept = co_await platform::guarded(life, std::move(keep));
  // Not kept on disk, it is not waiting to be sent: failed, with its retry.
  if (!kept) markFailed(tempId, b);
  invalidateOutboxCount();
  if (options.startUpload)
    if (auto service = host_.container().read(outboxServiceProvider)) auto f = service->flush();
  co_return true;
}

Task<void> ChatSender::retrySend(std::string messageId) {
  auto life = host_.openLifetime();
  auto msg = host_.findById(messageId);
  const std::string me = host_.meId();
  if (!msg || me.empty()) co_return;
  std::vector<OutboxEntry> rows;
  if (host_.db()) {
    auto load = host_.db()->loadOutbox(host_.conversationId());
    rows = co_await platform::guarded(life, std::move(load));
  }
  auto row = std::find_if(rows.begin(), rows.end(), [&](const OutboxEntry& r) { return r.id == messageId; });
  if (row == rows.end()) {
    // A row the database did not take is retried from memory.
    auto kept = unstored_.find(messageId);
    if (kept == unstored_.end()) co_return;
    OutboxEntry e;
    e.id = messageId;
    e.conversationId = host_.conversationId();
    e.payload = kept->second.row;
    rows.push_back(std::move(e));
    row = std::prev(rows.end());
  }
  msg = host_.findById(messageId);
  if (!msg) co_return;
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
  p.conversationId = host_.conversationId();
  p.senderId = me;
  p.pending = true;
  host_.replaceInPlace(p);
  std::exception_ptr failure;
  try {
    auto t = processOutboxItem(row->id, row->payload);
    co_await platform::guarded(life, std::move(t));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  Message f = p;
  f.failed = true;
  f.stickerSize = msg->stickerSize;
  host_.replaceInPlace(f);
  std::rethrow_exception(failure);
}

// ---- operations on one message -------------------------------------------------------

namespace {
Task<json> emitOrFail(std::shared_ptr<SocketService> socket, std::string event, ordered_json payload) {
  if (!socket) throw StateError("Not connected");
  auto t = socket->emitWithAck(std::move(event), std::move(payload));
  co_return co_await std::move(t);
}
}  // namespace

Task<std::string> ChatSender::serverIdForOutgoingEdit(std::string id) {
  auto life = host_.openLifetime();
  if (auto s = serverIdAfterOptimisticSend(id, host_.chatState().messages)) co_return *s;
  if (auto m = host_.findById(id); m && m->failed) throw std::runtime_error("Message was not delivered");
  auto waiter = std::make_shared<platform::Completer<std::string>>();
  auto wait = waiter->task();
  tempCompleters_.emplace(id, waiter);
  if (auto s = serverIdAfterOptimisticSend(id, host_.chatState().messages)) completeTempId(id, *s);
  bool timedOut = false;
  std::string serverId;
  try {
    // Not guarded: closing the chat fails the wait with "chat closed", and the caller hears it.
    auto limited = platform::withTimeout(std::move(wait), kEditWaitLimit, "Edit");
    serverId = co_await std::move(limited);
  } catch (const platform::TimeoutError&) {
    timedOut = true;
  }
  auto open = platform::readyTask();
  co_await platform::guarded(life, std::move(open));
  if (timedOut) {
    for (auto it = tempCompleters_.begin(); it != tempCompleters_.end();)
      it = it->second == waiter ? tempCompleters_.erase(it) : std::next(it);
    waiter->fail(std::runtime_error("Message not delivered yet"));
    throw std::runtime_error("Message not delivered yet");
  }
  co_return serverId;
}

Task<void> ChatSender::edit(std::string messageId, std::string text) {
  auto life = host_.openLifetime();
  const Timestamp editAt = host_.now();
  auto idTask = serverIdForOutgoingEdit(messageId);
  // Not guarded, so the caller learns "chat closed" from the wait; the check comes after it.
  const std::string serverId = co_await std::move(idTask);
  auto open = platform::readyTask();
  co_await platform::guarded(life, std::move(open));
  for (const auto& m : host_.chatState().messages) {
    if (m.id == serverId || m.id == messageId || (m.clientSendId && *m.clientSendId == messageId)) {
      Message local = m;
      local.text = text;
      local.editedAt = editAt;
      host_.upsert(local);
      break;
    }
  }
  ordered_json request = {{"messageId", serverId}, {"text", text}};
  auto conv = host_.conversation();
  if (conv && conv->e2eEnabled) {
    // The new text travels sealed like a send; the server keeps no clear copy of it.
    const std::string me = host_.meId();
    auto peer = std::find_if(conv->members.begin(), conv->members.end(), [&](const std::string& m) { return m != me; });
    if (peer == conv->members.end()) throw std::runtime_error("No member to encrypt for");
    std::string type = "text";
    if (auto m = host_.findById(serverId); m && m->type == "code") type = "code";
    auto e2e = host_.container().read(e2eServiceProvider);
    auto wrap =
        e2e->wrapOutgoingPayloadOrFallback(host_.conversationId(), *peer, ordered_json{{"type", type}, {"text", text}});
    ordered_json wrapped = co_await platform::guarded(life, std::move(wrap));
    if (!isEncryptedEnvelope(wrapped)) throw std::runtime_error("Encryption failed");
    request = {{"messageId", serverId},
               {"text", ""},
               {"encrypted", true},
               {"ciphertext", wrapped["ciphertext"]},
               {"e2eHeader", wrapped["e2eHeader"]}};
  }
  auto emit = emitOrFail(host_.socket(), "message:edit", request);
  json ack = co_await platform::guarded(life, std::move(emit));
  if (!objectAt(ack, "message")) throw std::runtime_error("Request failed");
  const json raw = ack["message"];
  auto resolve = e2e_.resolve(Message::fromJson(raw), std::nullopt, text);
  Message resolved = co_await platform::guarded(life, std::move(resolve));
  if (resolved.text != text) resolved.text = text;
  if (!resolved.editedAt) resolved.editedAt = editAt;
  host_.storeRow(storageRowForMessage(resolved, raw));
  host_.upsert(resolved);
}

Task<void> ChatSender::deleteMessage(std::string messageId) {
  auto life = host_.openLifetime();
  auto msg = host_.findById(messageId);
  const std::string me = host_.meId();
  if (msg && !me.empty() && deletesMessageForMeOnly(*msg, me)) {
    host_.removeMessageLocally(messageId);
    if (msg->pending || msg->failed || isOptimisticTempId(messageId)) {
      // The server never saw it: no replay or in-flight send may deliver it later.
      cancelledSends_.insert(messageId);
      if (msg->clientSendId) cancelledSends_.insert(*msg->clientSendId);
      // A queued media message takes its staged copy with it.
      std::string staged;
      if (host_.db()) {
        auto load = host_.db()->loadOutbox(host_.conversationId());
        const auto rows = co_await platform::guarded(life, std::move(load));
        for (const auto& r : rows)
          if (r.id == messageId && isOutboxUploadThenSend(r.payload)) staged = textAt(r.payload, "localPath");
      }
      if (auto kept = unstored_.find(messageId); kept != unstored_.end() && isOutboxUploadThenSend(kept->second.row))
        staged = textAt(kept->second.row, "localPath");
      auto forget = forgetOutboxRow(messageId);
      co_await platform::guarded(life, std::move(forget));
      if (!staged.empty() && isInsideOutboxStaging(staged)) {
        auto remove = platform::runInWorker([staged] {
          std::error_code ec;
          fs::remove(staged, ec);
          return true;
        });
        co_await platform::guarded(life, std::move(remove));
      }
      co_return;
    }
  }
  auto emit = emitOrFail(host_.socket(), "message:delete", json{{"messageId", messageId}});
  co_await platform::guarded(life, std::move(emit));
}

Task<void> ChatSender::react(std::string messageId, std::string emoji) {
  auto life = host_.openLifetime();
  try {
    auto emit = emitOrFail(host_.socket(), "message:react", json{{"messageId", messageId}, {"emoji", emoji}});
    json ack = co_await platform::guarded(life, std::move(emit));
    if (!objectAt(ack, "message")) co_return;
    const json raw = ack["message"];
    host_.storeRow(raw);
    auto resolve = e2e_.resolve(Message::fromJson(raw));
    Message resolved = co_await platform::guarded(life, std::move(resolve));
    host_.upsert(resolved);
  } catch (...) {
  }
}

Task<void> ChatSender::setStickerSize(std::string messageId, double size) {
  size = std::clamp(size, 80.0, 240.0);
  if (auto m = host_.findById(messageId)) {
    Message local = *m;
    local.stickerSize = size;
    if (local.sticker) local.sticker->size = size;
    host_.upsert(local);
  }
  auto request = emitAndMerge("message:stickerSize", json{{"messageId", messageId}, {"size", size}});
  co_await std::move(request);
}

Task<void> ChatSender::setBubbleEffect(std::string messageId, std::string effect) {
  if (auto m = host_.findById(messageId)) {
    Message local = *m;
    local.bubbleEffect = effect;
    host_.upsert(local);
  }
  auto request = emitAndMerge("message:bubbleEffect", json{{"messageId", messageId}, {"bubbleEffect", effect}});
  co_await std::move(request);
}

Task<void> ChatSender::emitAndMerge(std::string event, ordered_json payload) {
  auto life = host_.openLifetime();
  auto emit = emitOrFail(host_.socket(), std::move(event), std::move(payload));
  json ack = co_await platform::guarded(life, std::move(emit));
  if (!objectAt(ack, "message")) co_return;
  auto resolve = e2e_.resolve(Message::fromJson(ack["message"]));
  Message resolved = co_await platform::guarded(life, std::move(resolve));
  host_.upsert(resolved);
}

Task<std::string> ChatSender::translate(std::string messageId, std::string locale) {
  auto life = host_.openLifetime();
  auto t = host_.api()->translateMessage(host_.conversationId(), messageId, locale);
  std::string translation = co_await platform::guarded(life, std::move(t));
  if (translation.empty()) co_return translation;
  if (auto m = host_.findById(messageId)) {
    Message local = *m;
    local.translations[locale] = translation;
    host_.upsert(local);
  }
  co_return translation;
}

Task<std::string> ChatSender::transcribe(std::string messageId) {
  auto life = host_.openLifetime();
  auto t = host_.api()->transcribeMessage(host_.conversationId(), messageId);
  std::string transcript = co_await platform::guarded(life, std::move(t));
  if (transcript.empty()) co_return transcript;
  if (auto m = host_.findById(messageId)) {
    Message local = *m;
    local.transcript = transcript;
    host_.upsert(local);
  }
  co_return transcript;
}

void ChatSender::close() {
  auto waiters = std::move(tempCompleters_);
  tempCompleters_.clear();
  for (auto& [id, c] : waiters) c->fail(StateError("chat closed"));
  cancelledSends_.clear();
  unstoredRetry_.cancel();
  unstored_.clear();
  unstoredRetries_ = 0;
  inFlight_.clear();
}

}  // namespace vantrel
