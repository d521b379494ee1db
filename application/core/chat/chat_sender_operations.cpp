/*
 * Carries out what a user does to one existing message (edit, delete, react, resize a sticker, set
 * an effect, translate, transcribe) and shuts the sender down. The socket operations go through
 * emitOrFail, and where the acknowledgement carries the updated message, it passes through the E2E
 * resolver before it is upserted. An edit must first know the server id, so it may park a waiter
 * in tempCompleters_ that a confirmation, the time limit or close() releases. Deleting an
 * undelivered message never reaches the socket: it marks cancelledSends_ and drops the outbox row.
 * Awaits are tied to a lifetime from the host, so work does not go on in a closed chat.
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

// ---- operations on one message -------------------------------------------------------

namespace {
// As a coroutine it reports a missing socket through its task, so callers get the StateError where
// they await it. The parameters are taken by value because they must outlive the caller's
// temporaries while the acknowledgement is pending.
Task<json> emitOrFail(std::shared_ptr<SocketService> socket, std::string event, ordered_json payload) {
  if (!socket) throw StateError("Not connected");
  auto t = socket->emitWithAck(std::move(event), std::move(payload));
  co_return co_await std::move(t);
}
}  // namespace

// Turns the id an edit was made on into the id the server knows. An id already confirmed is
// answered at once; otherwise the caller waits up to kEditWaitLimit (35 seconds) for the send
// under way to settle.
Task<std::string> ChatSender::serverIdForOutgoingEdit(std::string id) {
  auto life = host_.openLifetime();
  if (auto s = serverIdAfterOptimisticSend(id, host_.chatState().messages)) co_return *s;
  // A failed bubble has no confirmation coming, so the edit is refused now instead of running into
  // the time limit.
  if (auto m = host_.findById(id); m && m->failed) throw std::runtime_error("Message was not delivered");
  auto waiter = std::make_shared<platform::Completer<std::string>>();
  auto wait = waiter->task();
  tempCompleters_.emplace(id, waiter);
  // With the waiter registered, a match found here completes it the same way a delivery does, and
  // the await below ends at once.
  if (auto s = serverIdAfterOptimisticSend(id, host_.chatState().messages)) completeTempId(id, *s);
  bool timedOut = false;
  std::string serverId;
  try {
    // Not guarded: closing the chat fails the wait with "chat closed", and the caller hears it.
    auto limited = platform::withTimeout(std::move(wait), kEditWaitLimit, "Edit");
    serverId = co_await std::move(limited);
  } catch (const platform::TimeoutError&) {
    // Only a flag is set, because C++ does not allow co_await inside a handler and the lifetime
    // check has to come before the cleanup.
    timedOut = true;
  }
  auto open = platform::readyTask();
  // Makes up for the unguarded wait: awaiting a ready task under the lifetime checks that the chat
  // is still open before tempCompleters_ is touched.
  co_await platform::guarded(life, std::move(open));
  if (timedOut) {
    // Erases by waiter, not by key, since the multimap can hold several waiters for one id. With
    // two edits waiting on the same temp id, the first to time out must leave the second in place.
    for (auto it = tempCompleters_.begin(); it != tempCompleters_.end();)
      it = it->second == waiter ? tempCompleters_.erase(it) : std::next(it);
    waiter->fail(std::runtime_error("Message not delivered yet"));
    throw std::runtime_error("Message not delivered yet");
  }
  co_return serverId;
}

Task<void> ChatSender::edit(std::string messageId, std::string text) {
  auto life = host_.openLifetime();
  // Taken before the wait, so the edit time is the moment the user asked and not up to 35 seconds
  // later.
  const Timestamp editAt = host_.now();
  auto idTask = serverIdForOutgoingEdit(messageId);
  // Not guarded, so the caller learns "chat closed" from the wait; the check comes after it.
  const std::string serverId = co_await std::move(idTask);
  auto open = platform::readyTask();
  co_await platform::guarded(life, std::move(open));
  // Shows the new text before the server answers. The bubble may have changed its id during the
  // wait, so it is matched by the server id, the id given or its clientSendId. The loop ends right
  // after the upsert, which changes the list being iterated.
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
    // The sealed content carries a type of its own; a code message keeps "code" so the edit does
    // not turn it into plain text.
    if (auto m = host_.findById(serverId); m && m->type == "code") type = "code";
    auto e2e = host_.container().read(e2eServiceProvider);
    auto wrap =
        e2e->wrapOutgoingPayloadOrFallback(host_.conversationId(), *peer, ordered_json{{"type", type}, {"text", text}});
    ordered_json wrapped = co_await platform::guarded(life, std::move(wrap));
    // The wrap can come back as something other than an envelope. Stopping here keeps the clear
    // text out of the request.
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
  // What the user typed wins over what the resolver produced, and the local time stands in when
  // the acknowledgement has no edit time.
  if (resolved.text != text) resolved.text = text;
  if (!resolved.editedAt) resolved.editedAt = editAt;
  host_.storeRow(storageRowForMessage(resolved, raw));
  host_.upsert(resolved);
}

// A message that is deleted for this user only leaves the list at once, and if it was never
// delivered everything ends locally. In the remaining cases the server is asked; the content of
// its acknowledgement is not used.
Task<void> ChatSender::deleteMessage(std::string messageId) {
  auto life = host_.openLifetime();
  auto msg = host_.findById(messageId);
  const std::string me = host_.meId();
  if (msg && !me.empty() && deletesMessageForMeOnly(*msg, me)) {
    host_.removeMessageLocally(messageId);
    if (msg->pending || msg->failed || isOptimisticTempId(messageId)) {
      // The server never saw it: no replay or in-flight send may deliver it later.
      cancelledSends_.insert(messageId);
      // A send can be known by its row id or by its clientSendId, and sendCancelled() compares a
      // single string, so both are marked.
      if (msg->clientSendId) cancelledSends_.insert(*msg->clientSendId);
      // A queued media message takes its staged copy with it.
      std::string staged;
      // The path has to be read before forgetOutboxRow(), which drops the row that holds it.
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
      // stageFile() falls back to the user's own file when it cannot copy, so localPath may point
      // outside the staging directory. Such a file must not be deleted.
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

// A failure at any step ends here and the caller hears nothing of it. The raw row is stored before
// the resolve, so the database has the reaction even if resolving fails.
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
  // Bubble and request share the clamped value: 500 becomes 240 and 20 becomes 80.
  size = std::clamp(size, 80.0, 240.0);
  if (auto m = host_.findById(messageId)) {
    Message local = *m;
    local.stickerSize = size;
    // The size lives both on the message and on its sticker, so the two are changed together.
    if (local.sticker) local.sticker->size = size;
    host_.upsert(local);
  }
  auto request = emitAndMerge("message:stickerSize", json{{"messageId", messageId}, {"size", size}});
  co_await std::move(request);
}

// The bubble changes before the request is sent. An id that is not in the list skips only this
// local step; the request still goes out.
Task<void> ChatSender::setBubbleEffect(std::string messageId, std::string effect) {
  if (auto m = host_.findById(messageId)) {
    Message local = *m;
    local.bubbleEffect = effect;
    host_.upsert(local);
  }
  auto request = emitAndMerge("message:bubbleEffect", json{{"messageId", messageId}, {"bubbleEffect", effect}});
  co_await std::move(request);
}

// Unlike edit(), an acknowledgement without a message object counts as success and leaves the
// local change standing. Socket errors reach the caller.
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
  // An empty answer is returned but not stored, so it cannot replace a translation the message
  // already has.
  if (translation.empty()) co_return translation;
  // Looked up only after the request, because the message may have changed or gone meanwhile. The
  // caller gets the text either way.
  if (auto m = host_.findById(messageId)) {
    Message local = *m;
    local.translations[locale] = translation;
    host_.upsert(local);
  }
  co_return translation;
}

// Works like translate(), but a message holds a single transcript instead of one text per locale.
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
  // The waiters are moved out first, so code that runs when one fails finds the member map already
  // empty. The clear() is needed because a moved-from container has no guaranteed content.
  auto waiters = std::move(tempCompleters_);
  tempCompleters_.clear();
  for (auto& [id, c] : waiters) c->fail(StateError("chat closed"));
  cancelledSends_.clear();
  // The retry timer stops before the rows it would write are dropped. Rows held only in memory end
  // with the chat.
  unstoredRetry_.cancel();
  unstored_.clear();
  unstoredRetries_ = 0;
  inFlight_.clear();
}

}  // namespace vantrel
