#pragma once
// What the chat's collaborators (history, sending, realtime, end-to-end resolution) see of the
// controller that owns the state: the current state and its publish, the conversation, the
// inputs of the signed-in session, and the lifetime of the open chat. On top of those, the
// list edits every collaborator shares (upsert, replace, remove, store), so each is written once.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/chat/chat_state.h"
#include "application/models/chat/message.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/state/provider_container.h"

namespace vantrel {

class ApiClient;
class LocalDb;
class SocketService;
struct Conversation;

// A history GET or message POST answered 502/503/504 or lost in transit is tried again, up to
// kChatHttpAttempts times, kChatHttpRetryStep × attempt apart.
inline constexpr std::chrono::milliseconds kChatHttpRetryStep{350};
inline constexpr int kChatHttpAttempts = 3;

class ChatHost {
 public:
  virtual ~ChatHost() = default;

  virtual const ChatState& chatState() const = 0;
  virtual void setChatState(ChatState next) = 0;
  virtual const std::string& conversationId() const = 0;
  virtual platform::state::ProviderContainer& container() const = 0;
  // Expires when the open chat ends (dispose: sign-out, change of user, end of the account).
  // Coroutines take it before their first wait and await through platform::guarded(life, ...).
  virtual std::weak_ptr<void> openLifetime() const = 0;
  // Runs the task detached; it never resumes once the open chat has ended.
  virtual void spawn(platform::Task<void> task) = 0;
  // Taken at build; empty while nobody is signed in.
  virtual std::shared_ptr<LocalDb> db() const = 0;
  virtual std::shared_ptr<SocketService> socket() const = 0;
  // A send deleted here while in flight (its id or client send id): it never comes back.
  virtual bool sendCancelled(const std::string& id) const = 0;

  // Inputs.
  std::string meId() const;
  std::optional<Conversation> conversation() const;
  std::shared_ptr<ApiClient> api() const;  // throws StateError when signed out
  bool cannotSendNow() const;
  std::optional<Timestamp> clearedAtCutoff() const;
  Timestamp now() const;
  std::string messagesPath() const;
  void logDebug(const std::string& line) const;

  // Shared list edits; each publishes once with the ids it touched.
  std::optional<Message> findById(const std::string& id) const;
  void publish(MessageList list, MessageChanges changes);
  // Adds or merges one message at its place (newest first); an own confirmed copy takes the
  // place of its pending bubble.
  void upsert(const Message& incoming);
  void replaceInPlace(const Message& m);
  void removeMessageLocally(const std::string& id);
  void storeRow(nlohmann::json row);
  // Inserts at the message's place in the newest-first order (a binary search).
  static void placeSorted(MessageList& list, MessagePtr message);
  void prefetchMedia(const std::vector<Message>& messages) const;
  void prefetchMedia(const MessageList& messages) const;
};

// A job for a queue that may start it after the chat has closed: it then never runs, and its
// waits end with the same open chat.
template <class T, class F>
platform::Task<T> runWhileOpen(std::weak_ptr<void> life, F fn) {
  auto open = platform::readyTask();
  co_await platform::guarded(life, std::move(open));
  auto task = fn();
  co_return co_await platform::guarded(life, std::move(task));
}

namespace chatjson {
// The text at `key`, or empty when absent or not a text. For plain and ordered JSON alike
// (outgoing payloads keep their key order).
template <class Json>
std::string textAt(const Json& j, const char* key) {
  return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].template get<std::string>() : std::string();
}
template <class Json>
bool objectAt(const Json& j, const char* key) {
  return j.is_object() && j.contains(key) && j[key].is_object();
}
}  // namespace chatjson

}  // namespace vantrel
