#pragma once
// A signed-in provider container against the development server with one fresh group
// conversation per test, and the helpers the chat tests share.
#include <memory>
#include <string>
#include <vector>

#include "application/core/chat/chat_controller.h"
#include "application/core/chat/chat_visibility.h"
#include "application/core/chat/outbox_service.h"
#include "application/core/data/conversations_notifier.h"
#include "support/shared_state_fixture.h"

namespace testsupport {

class ChatTest : public SharedStateTest {
 protected:
  void SetUp() override {
    SharedStateTest::SetUp();
    platform::blockOn(db_->init());
    vantrel::ChatVisibility::resetForTesting();
  }
  void TearDown() override {
    vantrel::ChatVisibility::resetForTesting();
    SharedStateTest::TearDown();
  }

  // A new group of demo1 and demo2 (created with demo1's token), listed in the container.
  std::string newGroup(const std::string& name = "chat test") {
    const std::string peer = userIdOf("demo2@example.com", token_);
    auto res = server_->call("POST", "/api/conversations/group", {{"name", name}, {"memberIds", {peer}}}, token_);
    const std::string id = res["conversation"]["id"];
    peerId_ = peer;
    // The conversation list is fetched afresh so the controller knows the conversation.
    platform::blockOn(platform::state::notifierOf(*container_, vantrel::conversationsProvider).refreshList());
    EXPECT_TRUE(pumpUntil([&] { return container_->read(vantrel::conversationByIdProvider(id)).has_value(); }));
    return id;
  }

  vantrel::ChatController& chat(const std::string& id) {
    return platform::state::notifierOf(*container_, vantrel::chatProvider(id));
  }
  const vantrel::ChatState& state(const std::string& id) { return container_->read(vantrel::chatProvider(id)); }
  // Reads the controller and waits for its first fill.
  vantrel::ChatController& open(const std::string& id) {
    auto& c = chat(id);
    EXPECT_TRUE(pumpUntil([&] { return !state(id).loading && !c.reloadRunning(); }));
    return c;
  }

  // Every message the server holds in the conversation.
  nlohmann::json serverMessages(const std::string& id) {
    return server_->call("GET", "/api/dev/chat/messages/" + id)["messages"];
  }
  int serverCountWithKey(const std::string& id, const std::string& clientSendId) {
    int n = 0;
    for (const auto& m : serverMessages(id))
      if (m.value("clientSendId", nlohmann::json()).is_string() && m["clientSendId"] == clientSendId) ++n;
    return n;
  }
  int serverCountWithText(const std::string& id, const std::string& text) {
    int n = 0;
    for (const auto& m : serverMessages(id))
      if (m["text"].is_string() && m["text"] == text) ++n;
    return n;
  }
  // Stores `count` messages of the peer from `start` on, `stepMs` apart, without pushes.
  void seed(const std::string& id, int count, std::chrono::system_clock::time_point start, int stepMs,
            const std::string& prefix = "seed") {
    nlohmann::json rows = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
      const auto at = std::chrono::time_point_cast<std::chrono::microseconds>(start + std::chrono::milliseconds(i * stepMs));
      rows.push_back({{"createdAt", vantrel::formatIsoTime(at)}, {"type", "text"}, {"text", prefix + " " + std::to_string(i)}});
    }
    server_->call("POST", "/api/dev/chat/history", {{"conversationId", id}, {"email", "demo2@example.com"}, {"messages", rows}});
  }
  // The peer (demo2) sends `text` into `conv`; the new message's id.
  std::string peerSays(const std::string& conv, const std::string& text) {
    auto ack = server_->call("POST", "/api/dev/chat/as-user",
                             {{"email", "demo2@example.com"},
                              {"event", "message:send"},
                              {"payload", {{"conversationId", conv}, {"type", "text"}, {"text", text}}}});
    return ack["message"]["id"].get<std::string>();
  }
  // The peer deletes its message (a deletion made elsewhere).
  void peerDeletes(const std::string& messageId) {
    server_->call("POST", "/api/dev/chat/as-user",
                  {{"email", "demo2@example.com"}, {"event", "message:delete"}, {"payload", {{"messageId", messageId}}}});
  }
  // The next `statuses.size()` message POSTs fail with these statuses.
  void failPosts(const std::vector<int>& statuses) {
    server_->call("POST", "/api/dev/chat/http-faults",
                  {{"clear", true}, {"method", "POST"}, {"path", "/api/conversations/*/messages"}, {"statuses", statuses}});
  }

  std::vector<vantrel::OutboxEntry> outbox(const std::string& id) { return platform::blockOn(db_->loadOutbox(id)); }

  // Drops the container (a restart of the interface) and signs in again with the same store.
  void restart(bool connectSocket, std::shared_ptr<const vantrel::ChatLocalCrypto> sealer = nullptr) {
    if (auto s = container_->read(vantrel::socketProvider)) s->disconnect();
    container_->dispose();
    container_ = std::make_unique<platform::state::ProviderContainer>();
    db_ = std::make_shared<vantrel::LocalDb>(dir_->path().string());
    if (sealer) db_->attachSealer(std::move(sealer));
    platform::blockOn(db_->init());
    signIn("demo1@example.com", connectSocket);
  }

  // A message payload as the server received it: over "socket" or "http", keys in arrival order.
  struct ReceivedPayload {
    std::string via;
    nlohmann::ordered_json payload;
  };
  static std::vector<std::string> keysOf(const nlohmann::ordered_json& j) {
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    return keys;
  }
  void clearReceivedPayloads() { server_->call("POST", "/api/dev/chat/received/clear"); }
  // What the server received for `conv` so far, oldest first.
  std::vector<ReceivedPayload> receivedPayloads(const std::string& conv) {
    std::vector<ReceivedPayload> out;
    const nlohmann::json answer = server_->call("GET", "/api/dev/chat/received");
    for (const auto& r : answer["received"])
      if (r["conversationId"] == conv) out.push_back({r["via"], nlohmann::ordered_json::parse(r["json"].get<std::string>())});
    return out;
  }

  std::string peerId_;
};

}  // namespace testsupport
