/*
 * Takes messages that could not be sent at once through the outbox: it stages and queues media,
 * rebuilds bubbles from stored rows, replays rows and retries failed ones. A row is either a ready
 * payload or an upload-then-send row, whose file first goes through the upload queue and comes
 * back as a ready payload. Both kinds end in sendQueuedUnlocked() on sendChain_, which looks for
 * an already delivered copy, delivers if there is none and then drops the row. The row id ties the
 * steps together: it names the bubble, stands in for a missing clientSendId and is the key looked
 * up in cancelledSends_, inFlight_ and unstored_.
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
#include "application/core/upload/media_upload_port.h"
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

Task<std::string> stageFile(std::string source, std::string tempId) {
  auto copy = [source, tempId]() -> std::string {
    std::error_code ec;
    if (!fs::exists(source, ec)) return source;
    const fs::path dir = outboxStagingDirectory();
    fs::create_directories(dir, ec);
    // Only the error code tells of failure here; create_directories() also returns false when the
    // directory already exists.
    if (ec) return source;
    const fs::path target = dir / (tempId + fs::path(source).extension().string());
    // Without overwrite_existing a leftover file of the same name would make the copy fail and
    // send the caller back to the source path.
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    return ec ? source : target.string();
  };
  co_return co_await platform::runInWorker(std::move(copy));
}

}  // namespace

// ---- outbox ----------------------------------------------------------------------------

Task<void> ChatSender::hydrateOutboxBubbles() {
  auto life = host_.openLifetime();
  const std::string me = host_.meId();
  // Without a user id the bubbles would have no sender, and without a database there are no rows
  // to show.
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
    // The bubble stays pending as well as failed: with two attempts it still shows as waiting,
    // from the third on as failed.
    b.failed = row.attempts >= 3;
    b.clientSendId = row.id;
    if (p.contains("text") && p["text"].is_string()) b.text = p["text"].get<std::string>();
    // The two row kinds are laid out differently. An upload row has only a local file to show,
    // while a ready payload already carries its media, sticker or emoji as JSON.
    if (isOutboxUploadThenSend(p)) {
      const std::string localPath = textAt(p, "localPath");
      const std::string pendingUrl = pendingMediaUrlForTempId(row.id);
      // The bubble uses a placeholder URL, which needs its link to the local file registered again
      // for rows read from disk.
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
      // The stored time puts the bubble back where it was when queued. Ready payloads are not read
      // for a time and get the current one.
      b.createdAt = p.contains("createdAtMs") && p["createdAtMs"].is_number()
                        ? Timestamp(std::chrono::milliseconds(p["createdAtMs"].get<std::int64_t>()))
                        : host_.now();
    } else {
      b.type = textAt(p, "type").empty() ? "text" : textAt(p, "type");
      // A malformed part must not cost the whole bubble. The three share one try, so if media
      // cannot be parsed, sticker and emoji are skipped too, and the bubble appears with what was
      // set so far.
      try {
        if (objectAt(p, "media")) b.media = MediaInfo::fromJson(p["media"]);
        if (objectAt(p, "sticker")) b.sticker = StickerRef::fromJson(p["sticker"]);
        if (objectAt(p, "emoji")) b.emoji = AnimatedEmojiRef::fromJson(p["emoji"]);
      } catch (...) {
      }
      // Only shake, sight and slap pass; another name in the row leaves the bubble without an
      // effect.
      if (isEffectName(textAt(p, "bubbleEffect"))) b.bubbleEffect = textAt(p, "bubbleEffect");
      if (p.contains("stickerSize") && p["stickerSize"].is_number()) b.stickerSize = p["stickerSize"].get<double>();
      // Replaces the row id set above when the payload was queued under an id of its own.
      if (!textAt(p, "clientSendId").empty()) b.clientSendId = textAt(p, "clientSendId");
      b.createdAt = host_.now();
    }
    host_.upsert(b);
  }
}

// The job may wait behind earlier sends, so it owns copies of the row and carries the lifetime
// along for the moment it starts.
Task<void> ChatSender::sendQueuedOnChain(std::string rowId, ordered_json payload) {
  auto life = host_.openLifetime();
  auto job = [this, life, rowId, payload]() {
    return runWhileOpen<void>(life, [=, this] { return sendQueuedUnlocked(rowId, payload); });
  };
  auto t = sendChain_.run(std::move(job));
  co_await platform::guarded(life, std::move(t));
}

// Replays one row. It returns once the message is settled and throws when the upload or the send
// fails. On failure the code here removes neither the row nor the staged file, so a later attempt
// can start again from both.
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
  // Shared slots, because the work and the error callback run from the upload queue and may
  // outlast this coroutine's frame. The upload leaves its payload in one and the error goes into
  // the other.
  auto result = std::make_shared<std::optional<ordered_json>>();
  auto error = std::make_shared<std::exception_ptr>();
  // Captured by the work itself, so a repeated run of the same work gets the same memo.
  auto memo = std::make_shared<ChatMediaUploadMemo>();
  MediaUploadWork work = [this, rowId, payload, result, memo](platform::CancellationToken cancel,
                                                              UploadProgressFn onProgress) {
    return uploadOfflineMediaInto(rowId, payload, result, memo, cancel, onProgress);
  };
  MediaUploadWaitOptions options;
  options.outboxId = rowId;
  // The outcome of the wait says only whether the job succeeded, so the exception is kept here to
  // be rethrown with its own message.
  options.onError = [error](std::exception_ptr e, const std::string&) { *error = e; };
  auto wait = mediaUploadPort().enqueueAndWait(
      host_.container(),
      {host_.conversationId(), mediaUploadKindFromMessageType(type), fileName, localPath, host_.conversationId()},
      std::move(work), std::move(options));
  const MediaUploadWaitResult outcome = co_await platform::guarded(life, std::move(wait));
  // Success alone is not enough: the slot is dereferenced below, so an empty one counts as a
  // failure too.
  if (outcome != MediaUploadWaitResult::success || !*result) {
    if (*error) std::rethrow_exception(*error);
    throw std::runtime_error("Outbox media send failed");
  }
  auto t = sendQueuedOnChain(rowId, **result);
  co_await platform::guarded(life, std::move(t));
  // Runs only after the send has returned, since a retry would need the file. The staging check
  // spares the user's original, which localPath names when staging fell back to it.
  std::error_code ec;
  if (isInsideOutboxStaging(localPath) && fs::exists(localPath, ec)) fs::remove(localPath, ec);
}

// Adapts the upload to the queue, whose work returns no value: the payload goes into the shared
// slot. If the upload throws, the slot stays as it was and processOutboxItem() reports the
// failure.
Task<void> ChatSender::uploadOfflineMediaInto(std::string rowId, ordered_json payload,
                                              std::shared_ptr<std::optional<ordered_json>> result,
                                              std::shared_ptr<ChatMediaUploadMemo> memo,
                                              platform::CancellationToken cancel, UploadProgressFn onProgress) {
  auto life = host_.openLifetime();
  auto upload = uploadOfflineMedia(rowId, payload, memo, cancel, onProgress);
  *result = co_await platform::guarded(life, std::move(upload));
}

// Turns an upload row into a payload that can be sent: uploads the file, completes the media
// metadata, updates the bubble and builds a new object. Building it afresh keeps localPath and the
// other keys of the row out of the message.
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
  // Decided by the conversation as it is at upload time; the row does not record it.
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
  // A zero, negative or non-numeric duration counts as unknown, as does one for which
  // truncatedWhole() gives no value. The field is then left out instead of being sent as 0.
  if (payload.contains("durationMs") && payload["durationMs"].is_number() && payload["durationMs"].get<double>() > 0) {
    if (auto ms = truncatedWhole(payload["durationMs"].get<double>())) duration = *ms;
  }
  // A video is stamped even without a known duration and gets the local path for that; other types
  // only receive the duration found in the row.
  if (type == "video") {
    auto stamp = stampVideoSendMetadata(std::move(media), duration, localPath);
    media = co_await platform::guarded(life, std::move(stamp));
  } else if (duration) {
    media["durationMs"] = *duration;
  }
  MediaInfo parsed = MediaInfo::fromJson(media);
  // Done before the send, so the pending bubble already has the uploaded media while the message
  // waits for its turn on the chain.
  patchPendingMedia(rowId, parsed);
  ordered_json out{{"conversationId", host_.conversationId()}, {"type", type}, {"media", parsed.toJson()}};
  if (payload.contains("text") && payload["text"].is_string()) out["text"] = payload["text"];
  if (!textAt(payload, "replyToId").empty()) out["replyToId"] = payload["replyToId"];
  // The row id is the same on each replay, so the message keeps one identity however often it is
  // tried.
  out["clientSendId"] = textAt(payload, "clientSendId").empty() ? rowId : textAt(payload, "clientSendId");
  co_return out;
}

void ChatSender::patchPendingMedia(const std::string& rowId, const MediaInfo& uploaded) {
  auto bubble = host_.findById(rowId);
  // The bubble may have been deleted during the upload; upserting here would bring it back.
  if (!bubble) return;
  Message b = *bubble;
  b.media = mergeMediaInfo(uploaded, bubble->media);
  host_.upsert(b);
}

// Takes no place on sendChain_ itself; sendQueuedOnChain() runs it as a job there, which keeps
// queued sends in order. Calling it directly gives up that order.
Task<void> ChatSender::sendQueuedUnlocked(std::string rowId, ordered_json payload) {
  // Returns normally instead of throwing, so processOutboxItem() treats the item as finished and
  // clears the staged copy. The row is dropped by deleteMessage(), which set the mark.
  if (sendCancelled(rowId)) co_return;
  ordered_json p = payload;
  if (textAt(p, "clientSendId").empty()) p["clientSendId"] = rowId;
  stripOutboxLocalKeys(p);
  auto life = host_.openLifetime();
  // An earlier attempt may have reached the server although its answer was lost. Such a message
  // only has its bubble confirmed; sending it again would show it twice.
  auto dupTask = findDeliveredDuplicate(p);
  auto dup = co_await platform::guarded(life, std::move(dupTask));
  if (dup) {
    finalizeWithServerMessage(rowId, *dup);
  } else {
    auto t = deliverPayload(rowId, p);
    co_await platform::guarded(life, std::move(t));
  }
  // Reached only when neither step above threw, so a failed delivery keeps its row for the next
  // attempt.
  auto forget = forgetOutboxRow(rowId);
  co_await platform::guarded(life, std::move(forget));
}

// Queues a media message to be uploaded and sent later. It returns false only when no user is
// known; a row that could not be written to disk still gives true, with the bubble marked failed.
Task<bool> ChatSender::queueOfflineMedia(std::string fileName, std::string localPath, std::string type,
                                             OfflineMediaOptions options) {
  auto life = host_.openLifetime();
  const std::string me = host_.meId();
  if (me.empty()) co_return false;
  const std::string tempId = makeOptimisticTempId();
  // Staging comes first, because the registry entry and the outbox row below both point to the
  // resulting path, which has to stay valid if the chosen file later moves.
  auto stage = stageFile(localPath, tempId);
  const std::string staged = co_await platform::guarded(life, std::move(stage));
  const std::string pendingUrl = pendingMediaUrlForTempId(tempId);
  SentMediaLocalRegistry::instance().registerPath(pendingUrl, staged, tempId);
  std::optional<std::string> thumbUrl;
  std::error_code ec;
  // The thumbnail is not copied but used from its own path, and it gets a placeholder URL only if
  // the file exists.
  if (options.thumbPath && !options.thumbPath->empty() && fs::exists(*options.thumbPath, ec)) {
    thumbUrl = pendingThumbUrlForTempId(tempId);
    SentMediaLocalRegistry::instance().registerPath(*thumbUrl, *options.thumbPath);
  }
  // Blank text counts as not given, so a name of two spaces is left out.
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
  // The kind key marks the row for upload; isOutboxUploadThenSend() is what both the replay and
  // the restored bubble use to choose their branch.
  ordered_json row{{kOutboxKindKey, kOutboxUploadThenSend},
                   {"conversationId", host_.conversationId()},
                   {"type", type},
                   {"localPath", staged},
                   {"fileName", fileName}};
  if (given(options.mimeType)) row["mimeType"] = trimmedText(*options.mimeType);
  if (given(options.appName)) row["appName"] = *options.appName;
  if (given(options.appVersion)) row["appVersion"] = *options.appVersion;
  // The path is kept even when the file was not found, but then there is no thumbUrl, and
  // hydrateOutboxBubbles() needs both before it registers a thumbnail.
  if (options.thumbPath && !options.thumbPath->empty()) row["thumbPath"] = *options.thumbPath;
  if (thumbUrl) row["thumbUrl"] = *thumbUrl;
  if (options.replyToId) row["replyToId"] = *options.replyToId;
  // Read back by hydrateOutboxBubbles(), so the restored bubble has the same time as this one.
  row["createdAtMs"] = toEpochMs(b.createdAt);
  row["clientSendId"] = tempId;
  auto keep = keepInOutbox(tempId, row, std::nullopt);
  const bool kept = co_await platform::guarded(life, std::move(keep));
  // Not kept on disk, it is not waiting to be sent: failed, with its retry.
  if (!kept) markFailed(tempId, b);
  invalidateOutboxCount();
  // The flush is not awaited: the caller learns that the message was queued, not how its upload
  // went.
  if (options.startUpload)
    if (auto service = host_.container().read(outboxServiceProvider)) auto f = service->flush();
  co_return true;
}

// Sends a failed message again from its outbox row, which holds the payload; the bubble supplies
// only what is shown meanwhile. The bubble turns pending first and goes back to failed if the
// attempt throws.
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
    // With no row on disk or in memory there is nothing to send, and the bubble stays as it is.
    if (kept == unstored_.end()) co_return;
    OutboxEntry e;
    e.id = messageId;
    e.conversationId = host_.conversationId();
    e.payload = kept->second.row;
    rows.push_back(std::move(e));
    // push_back() may move the vector's storage, so the iterator is taken again.
    row = std::prev(rows.end());
  }
  // Loading the rows suspended this coroutine, and the message may have been deleted or changed
  // since the first lookup.
  msg = host_.findById(messageId);
  if (!msg) co_return;
  // Built from chosen fields instead of copied, so the failed mark and other leftovers of the last
  // attempt do not carry over.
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
  // p was built without the sticker size, so it is taken from the message as it was before the
  // retry.
  f.stickerSize = msg->stickerSize;
  host_.replaceInPlace(f);
  // The bubble already shows the failure; the caller still gets the original error to report.
  std::rethrow_exception(failure);
}

}  // namespace vantrel
