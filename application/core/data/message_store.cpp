#include "application/core/data/message_store.h"

#include <glib.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/local_db/local_db.h"
#include "application/core/transport/socket_service.h"

namespace vantrel {

using nlohmann::json;

namespace {

std::string textAt(const json& j, const char* key) {
  return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

bool carriesMessage(MessageEventKind kind) {
  return kind == MessageEventKind::created || kind == MessageEventKind::edited || kind == MessageEventKind::reacted;
}

// A carried message as the socket's reading thread parsed it, or why it did not parse.
struct PreparedMessage {
  std::optional<Message> message;
  std::string error;
};

PreparedMessage parseCarried(const json& raw) {
  PreparedMessage out;
  try {
    out.message = Message::fromJson(raw);
  } catch (const std::exception& e) {
    out.error = e.what();
  }
  return out;
}

std::any prepareMessage(const json& payload) {
  const auto raw = payload.find("message");
  if (raw == payload.end()) return {};
  return parseCarried(*raw);
}

}  // namespace

MessageStore::MessageStore(std::shared_ptr<SocketService> socket, std::function<std::shared_ptr<LocalDb>()> db,
                           std::function<bool(const std::string&)> listed)
    : db_(std::move(db)), listed_(std::move(listed)) {
  if (!socket) return;
  // Called by that socket only, so it outlives each call.
  auto on = [this, events = socket.get()](MessageEventKind kind) {
    return [this, kind, events](const json& p) { dispatch(kind, p, events->sharedPayload(p), events->takePrepared(p)); };
  };
  subscriptions_ += socket->events(kMessageNew).listen(on(MessageEventKind::created));
  subscriptions_ += socket->events(kMessageEdited).listen(on(MessageEventKind::edited));
  subscriptions_ += socket->events(kMessageReacted).listen(on(MessageEventKind::reacted));
  // The messages they carry are parsed on the socket's own thread.
  for (const auto event : {kMessageNew, kMessageEdited, kMessageReacted})
    subscriptions_ += socket->prepareOffLoop(std::string(event), prepareMessage);
  subscriptions_ += socket->events(kMessageDeleted).listen(on(MessageEventKind::deleted));
  subscriptions_ += socket->events(kReceiptRead).listen(on(MessageEventKind::read));
  subscriptions_ += socket->events(kReceiptDelivered).listen(on(MessageEventKind::delivered));
}

platform::Subscription MessageStore::route(std::string conversationId, Handler handler) {
  const std::uint64_t token = ++nextToken_;
  (*routes_)[conversationId] = Route{token, std::move(handler)};
  std::weak_ptr<Routes> weak = routes_;
  return platform::Subscription([weak, id = std::move(conversationId), token] {
    auto routes = weak.lock();
    if (!routes) return;
    // Only the registration this handle made goes; a newer one for the id stays.
    if (auto it = routes->find(id); it != routes->end() && it->second.token == token) routes->erase(it);
  });
}

bool MessageStore::routed(const std::string& conversationId) const { return routes_->count(conversationId) != 0; }

void MessageStore::dispatch(MessageEventKind kind, const json& payload, const std::shared_ptr<const json>& shared,
                            std::any prepared) {
  MessageEvent event{.kind = kind, .payload = payload};
  if (carriesMessage(kind)) {
    const bool carried = payload.is_object() && payload.contains("message");
    std::string dropped;
    if (carried) {
      ++parsed_;
      auto* ready = std::any_cast<PreparedMessage>(&prepared);
      PreparedMessage made = ready ? std::move(*ready) : parseCarried(payload["message"]);
      event.message = std::move(made.message);
      dropped = std::move(made.error);
    }
    // Parsed once here for every listener: the arrivals' listeners hear of it before it is routed or
    // written anywhere.
    if (kind == MessageEventKind::created || kind == MessageEventKind::reacted)
      arrivals_.add(MessageArrival{kind, payload, event.message ? &*event.message : nullptr});
    if (!carried) return;
    if (!event.message) {
      g_debug("MessageStore: %s dropped: %s", kind == MessageEventKind::created ? "message:new" : "message event",
              dropped.c_str());
      // A new message the chat cannot read is still kept, and the list still learns of it.
      if (kind == MessageEventKind::created && payload["message"].is_object()) {
        storeRaw(payload["message"], shared);
        changes_.add(MessageChange{textAt(payload["message"], "conversationId"), textAt(payload["message"], "id"), kind});
      }
      return;
    }
    event.conversationId = event.message->conversationId;
    event.messageId = event.message->id;
  } else {
    event.conversationId = textAt(payload, "conversationId");
    event.messageId = textAt(payload, kind == MessageEventKind::read ? "untilMessageId" : "messageId");
  }
  deliver(event, shared);
  changes_.add(MessageChange{event.conversationId, event.messageId, kind,
                             event.message ? std::optional(event.message->createdAt) : std::nullopt});
}

void MessageStore::deliver(const MessageEvent& event, const std::shared_ptr<const json>& shared) {
  if (event.conversationId.empty()) {
    // A receipt that names no conversation concerns every open one.
    std::vector<Handler> all;
    for (const auto& [id, route] : *routes_) all.push_back(route.handler);
    for (const auto& h : all) h(event);
    return;
  }
  auto it = routes_->find(event.conversationId);
  if (it != routes_->end()) {
    const Handler handler = it->second.handler;  // the handler may end its own route
    handler(event);
    return;
  }
  if (event.kind == MessageEventKind::created) storeRaw(event.raw(), shared);
}

void MessageStore::storeRaw(const json& row, const std::shared_ptr<const json>& shared) {
  if (listed_) {
    const std::string conversationId = textAt(row, "conversationId");
    if (!listed_(conversationId)) {
      auto it = unlistedRows_.find(conversationId);
      if (it == unlistedRows_.end()) {
        if (unlistedRows_.size() >= kMaxUnlistedConversations) return;
        it = unlistedRows_.emplace(conversationId, 0).first;
      }
      if (it->second >= kMaxUnlistedRows) return;
      ++it->second;
    }
  }
  auto db = db_ ? db_() : nullptr;
  if (!db) return;
  if (shared) {
    // Copied on the database's worker, not here.
    std::vector<std::shared_ptr<const json>> rows;
    rows.emplace_back(shared, &row);
    db->upsertSharedMessages(std::move(rows)).detach();
    return;
  }
  std::vector<json> rows;
  rows.push_back(row);
  db->upsertMessages(std::move(rows)).detach();
}

const platform::state::Provider<std::shared_ptr<MessageStore>> messageStoreProvider(
    [](platform::state::Ref& ref) {
      auto* container = &ref.container();
      // The list is read when a row is due, never watched: it listens to this store itself.
      auto listed = [container](const std::string& conversationId) {
        if (!container->exists(conversationsProvider)) return true;  // never built: nothing to judge by
        const auto* list = container->read(conversationsProvider).valueOrNull();
        if (!list || !list->complete()) return true;  // not (all) loaded yet: nothing to judge by
        return list->contains(conversationId);
      };
      return std::make_shared<MessageStore>(ref.read(socketProvider),
                                            [container] { return container->read(localDbInputProvider); }, listed);
    },
    {.name = "messageStoreProvider"});

}  // namespace vantrel
