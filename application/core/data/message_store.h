#pragma once
// The one reader of the realtime `message:*` and `receipt:*` events. Each event is parsed once
// and handed to the controller of its conversation only; the conversation list gets a typed
// change. A conversation with a handler stores what it is given (it knows the decrypted form);
// for one without, the store writes the new message's row itself.
#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "application/models/chat/message.h"
#include "platform/async/stream.h"
#include "platform/async/subscription.h"
#include "platform/state/providers.h"

namespace vantrel {

// The message and receipt events this store parses and routes.
inline constexpr std::string_view kMessageNew = "message:new";
inline constexpr std::string_view kMessageEdited = "message:edited";
inline constexpr std::string_view kMessageDeleted = "message:deleted";
inline constexpr std::string_view kMessageReacted = "message:reacted";
inline constexpr std::string_view kReceiptRead = "receipt:read";
inline constexpr std::string_view kReceiptDelivered = "receipt:delivered";

class LocalDb;
class SocketService;

enum class MessageEventKind { created, edited, reacted, deleted, read, delivered };

// Events and arrivals are handed to their listeners synchronously and refer to the socket's
// payload, which outlives the call: a listener that keeps the payload copies it.
struct MessageEvent {
  MessageEventKind kind = MessageEventKind::created;
  const nlohmann::json& payload;   // the event as it came
  std::string conversationId;      // empty: a delivery receipt that names none (every conversation)
  std::string messageId;
  std::optional<Message> message;  // created, edited, reacted: the parsed `payload.message`
  const nlohmann::json& raw() const { return payload.at("message"); }
};

// A new or reacted message as it arrives, before the store routes it anywhere.
struct MessageArrival {
  MessageEventKind kind = MessageEventKind::created;
  const nlohmann::json& payload;
  const Message* message = nullptr;  // the parsed `payload.message`; none when it did not parse
};

// What the conversation list learns of an event.
struct MessageChange {
  std::string conversationId;
  std::string messageId;
  MessageEventKind kind = MessageEventKind::created;
  // A new, edited or reacted message's time; none when the message did not parse.
  std::optional<Timestamp> at;
};

class MessageStore {
 public:
  using Handler = std::function<void(const MessageEvent&)>;

  // Rows written for conversations the loaded list does not hold (a conversation may be pushed
  // before the list has it): at most this many per id, for at most this many ids.
  static constexpr int kMaxUnlistedRows = 100;
  static constexpr std::size_t kMaxUnlistedConversations = 50;

  // `listed` answers whether the loaded conversation list holds an id (true while it cannot
  // tell); rows of other ids are bounded as above, so pushes for any id cannot grow the store.
  MessageStore(std::shared_ptr<SocketService> socket, std::function<std::shared_ptr<LocalDb>()> db,
               std::function<bool(const std::string&)> listed = {});

  // The events of one conversation go to `handler` until the subscription ends; a later route
  // for the same id replaces the earlier one.
  platform::Subscription route(std::string conversationId, Handler handler);
  bool routed(const std::string& conversationId) const;
  platform::Stream<MessageChange> changes() const { return changes_.stream(); }
  // Listeners run before the event reaches a chat or the database: what they ask the database
  // is answered as it was when the event arrived.
  platform::Stream<MessageArrival> arrivals() const { return arrivals_.stream(); }

  // What each socket event runs through (tests and benchmarks feed it directly). `shared`, when
  // given, holds `payload` (the socket's shared event): a row kept for the database shares it.
  // `prepared`: what the socket's reading thread made of the payload, taken from when it holds
  // the parsed message.
  void dispatch(MessageEventKind kind, const nlohmann::json& payload,
                const std::shared_ptr<const nlohmann::json>& shared = nullptr, std::any prepared = {});
  // Messages parsed so far: one per message event, whatever number of chats is open.
  std::uint64_t parsedMessages() const { return parsed_; }

 private:
  struct Route {
    std::uint64_t token = 0;
    Handler handler;
  };
  using Routes = std::unordered_map<std::string, Route>;

  void deliver(const MessageEvent& event, const std::shared_ptr<const nlohmann::json>& shared);
  // `shared` holds `row`, or is null.
  void storeRaw(const nlohmann::json& row, const std::shared_ptr<const nlohmann::json>& shared);

  std::function<std::shared_ptr<LocalDb>()> db_;
  std::function<bool(const std::string&)> listed_;
  std::unordered_map<std::string, int> unlistedRows_;
  std::shared_ptr<Routes> routes_ = std::make_shared<Routes>();
  std::uint64_t nextToken_ = 0;
  std::uint64_t parsed_ = 0;
  platform::StreamController<MessageChange> changes_;
  platform::StreamController<MessageArrival> arrivals_;
  platform::SubscriptionBag subscriptions_;
};

extern const platform::state::Provider<std::shared_ptr<MessageStore>> messageStoreProvider;

}  // namespace vantrel
