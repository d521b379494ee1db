#pragma once
// The chat's realtime side: the message and receipt events the message store routes to this
// conversation, the reconnect (reload, outbox flush) and the debounced read marking.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/chat/message.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"

namespace vantrel {

class ChatE2eResolver;
class ChatHistory;
class ChatHost;
class ChatSender;
struct MessageEvent;

class ChatRealtime {
 public:
  static constexpr std::chrono::milliseconds kMarkReadDebounce{600};

  ChatRealtime(ChatHost& host, ChatE2eResolver& e2e, ChatSender& sender, ChatHistory& history)
      : host_(host), e2e_(e2e), sender_(sender), history_(history) {}

  // The store's route for this conversation and the socket's connection changes, until close().
  void subscribe();
  platform::Task<void> ingestServerMessage(nlohmann::json json);
  // receipt:read kMarkReadDebounce after the last call, while the chat is in front.
  void markReadSoon();
  void close();

 private:
  void onStoreEvent(const MessageEvent& event);
  platform::Task<void> onMessageNew(Message message, nlohmann::json raw);
  platform::Task<void> onMessageChanged(Message message, nlohmann::json raw, bool edited);
  void onMessageDeleted(const nlohmann::json& payload);
  void onReceiptRead(const nlohmann::json& payload);
  void onReceiptDelivered(const nlohmann::json& payload);
  enum class ReceiptKind { delivered, read };
  // `userId`'s receipt on the messages `applies` picks: the partner's on this user's messages,
  // this user's own on the others'.
  void addReceipts(ReceiptKind kind, const std::string& userId, Timestamp at,
                   const std::function<bool(const Message&)>& applies);
  void onConnectionState(bool connected);
  platform::Task<void> afterReconnect();
  platform::Task<void> markReadNow();

  ChatHost& host_;
  ChatE2eResolver& e2e_;
  ChatSender& sender_;
  ChatHistory& history_;
  platform::SubscriptionBag subscriptions_;
  platform::Timer markReadTimer_;
};

}  // namespace vantrel
