/*
 * Reads the session's inputs from the provider container on each call and edits the message list
 * by copy, change and publish. An edit takes the list from chatState(), alters its own copy and
 * passes it with the touched ids to publish(), which ends in setChatState(). No method here is a
 * coroutine, so an edit never suspends between reading and publishing. Upserts and replacements
 * leave the local store alone, so a row reaches it through storeRow(), while a removal also
 * deletes from the store.
 */
#include "application/core/chat/chat_host.h"

#include <glib.h>

#include "application/core/chat/chat_e2e_merge.h"
#include "application/core/chat/optimistic_message_id.h"
#include "application/core/chat/outgoing_message_match.h"
#include "application/core/chat/prefs/media_prefetch.h"
#include "application/core/chat/previews/reply_preview.h"
#include "application/core/chat/signed_in_user.h"
#include "platform/http/request.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/typing_notifier.h"
#include "application/core/errors/app_errors.h"
#include "application/core/local_db/local_db.h"
#include "application/core/network/network_reachability.h"
#include "application/core/session/offline_state.h"
#include "application/core/transport/api_client.h"
#include "platform/async/clock.h"

namespace vantrel {

namespace {
constexpr std::size_t kPrefetchPerCall = 10;  // what MediaPrefetch takes from one call
}  // namespace

// ---- inputs ----------------------------------------------------------------------------

std::string ChatHost::meId() const { return container().read(signedInUserIdProvider); }

std::optional<Conversation> ChatHost::conversation() const {
  return container().read(conversationByIdProvider(conversationId()));
}

std::shared_ptr<ApiClient> ChatHost::api() const {
  auto api = container().read(apiClientInputProvider);
  if (!api) throw StateError("Not signed in");
  return api;
}

bool ChatHost::cannotSendNow() const {
  return container().read(cannotSendProvider) || container().read(airplaneModeProvider);
}

std::optional<Timestamp> ChatHost::clearedAtCutoff() const {
  auto c = conversation();
  // Empty both for an unknown conversation and for one with no clearing time; callers cannot tell
  // the two apart.
  return c ? c->clearedAt : std::nullopt;
}

Timestamp ChatHost::now() const {
  return std::chrono::time_point_cast<std::chrono::microseconds>(platform::clock().wallNow());
}

std::string ChatHost::messagesPath() const {
  // The id is one path segment whatever it holds, so it cannot point the call elsewhere.
  return "/api/conversations/" + platform::http::pathSegment(conversationId()) + "/messages";
}

void ChatHost::logDebug(const std::string& line) const {
  g_debug("ChatController(%s) %s", conversationId().c_str(), line.c_str());
}

// ---- list edits ------------------------------------------------------------------------

std::optional<Message> ChatHost::findById(const std::string& id) const {
  const auto& list = chatState().messages;
  // Returned as a copy, so it stays valid after a later publish replaces the list.
  if (auto at = list.indexOf(id)) return list[*at];
  return std::nullopt;
}

void ChatHost::publish(MessageList list, MessageChanges changes) {
  setChatState(chatState().withMessages(std::move(list), std::move(changes)));
}

void ChatHost::upsert(const Message& incoming) {
  // A message deleted on this device while its send was in flight never comes back.
  if (incoming.clientSendId && sendCancelled(*incoming.clientSendId) && !incoming.pending) return;
  const std::string me = meId();
  MessageList list = chatState().messages;
  MessageChanges changes;
  // Only a confirmed copy of an own message may replace a bubble; one that is still pending or
  // carries a temporary id is merged by id alone.
  if (!me.empty() && incoming.senderId == me && !isOptimisticTempId(incoming.id) && !incoming.pending) {
    const int idx = findPendingTempIndexForConfirmed(list, me, incoming);
    if (idx >= 0) {
      changes.removed.push_back(list[static_cast<std::size_t>(idx)].id);
      // Erased before the lookup below, because erasing shifts the positions behind it and an
      // index taken earlier could point at the wrong message.
      list.erase(static_cast<std::size_t>(idx));
    }
  }
  const auto at = list.indexOf(incoming.id);
  const bool fresh = !at;
  if (fresh) {
    placeSorted(list, std::make_shared<const Message>(enrichReplyPreview(incoming, list)));
    changes.added.push_back(incoming.id);
  } else {
    auto merged = std::make_shared<const Message>(enrichReplyPreview(mergeUpsertedMessage(list[*at], incoming), list));
    // An unchanged time keeps the position. A changed one, say 10:00 becoming 10:02, may belong
    // elsewhere, so the message is taken out and placed again to keep the list sorted.
    if (merged->createdAt == list[*at].createdAt) {
      list.replace(*at, std::move(merged));
    } else {
      list.erase(*at);
      placeSorted(list, std::move(merged));
    }
    changes.changed.push_back(incoming.id);
  }
  publish(std::move(list), std::move(changes));
  // Only a new message from someone else ends their typing mark; a merge into a loaded message
  // leaves it. With no known user id, own and foreign senders cannot be told apart, so nothing is
  // cleared.
  if (fresh && !me.empty() && incoming.senderId != me)
    platform::state::notifierOf(container(), typingProvider).clearUser(conversationId(), incoming.senderId);
}

void ChatHost::placeSorted(MessageList& list, MessagePtr message) {
  // Worked out in its own statement because it reads the message, which the next line moves away.
  const std::size_t at = sortedInsertIndex(list, *message);
  list.insert(at, std::move(message));
}

// Does not sort again, so `m` must keep the createdAt of the message it replaces. An id that is
// not loaded publishes nothing.
void ChatHost::replaceInPlace(const Message& m) {
  MessageList list = chatState().messages;
  const auto at = list.indexOf(m.id);
  if (!at) return;
  list.replace(*at, std::make_shared<const Message>(m));
  publish(std::move(list), MessageChanges{.changed = {m.id}});
}

void ChatHost::removeMessageLocally(const std::string& id) {
  MessageList list = chatState().messages;
  MessageChanges changes;
  // Every copy of the id goes, as before.
  while (auto at = list.indexOf(id)) {
    list.erase(*at);
    // The id is reported once, however many copies were erased. If none was found, the list is
    // still published, with empty changes.
    if (changes.removed.empty()) changes.removed.push_back(id);
  }
  publish(std::move(list), std::move(changes));
  if (auto store = db()) auto t = store->deleteMessage(id);
}

// Without a local store the row is dropped silently.
void ChatHost::storeRow(nlohmann::json row) {
  auto store = db();
  if (!store) return;
  std::vector<nlohmann::json> rows;
  rows.push_back(std::move(row));
  auto t = store->upsertMessages(std::move(rows));
}

void ChatHost::prefetchMedia(const std::vector<Message>& messages) const {
  // Read directly rather than through api(), which throws when signed out; here prefetching is
  // just skipped.
  auto api = container().read(apiClientInputProvider);
  if (!api || messages.empty()) return;
  const std::string me = meId();
  MediaPrefetch::instance().prefetchMessages(api, messages, me.empty() ? std::nullopt : std::optional(me));
}

void ChatHost::prefetchMedia(const MessageList& messages) const {
  auto api = container().read(apiClientInputProvider);
  if (!api || messages.empty()) return;
  const std::string me = meId();
  const auto own = me.empty() ? std::nullopt : std::optional(me);
  // Only the messages the prefetch would take are copied, never the whole list.
  std::vector<Message> eligible;
  for (const auto& m : messages) {
    // The limit counts eligible messages, not visited ones: if 3 of the first 30 qualify, the walk
    // goes on. As the list is newest first, the newest ten win.
    if (eligible.size() == kPrefetchPerCall) break;
    if (MediaPrefetch::prefetchUrlFor(m, own)) eligible.push_back(m);
  }
  MediaPrefetch::instance().prefetchMessages(api, eligible, own);
}

}  // namespace vantrel
