#pragma once
// The message list of one conversation and everything done with it: history, realtime
// events, sending with the outbox, decrypt retries and the operations on single messages.
// One controller per conversation id (`chatProvider`), session-scoped: it ends with the
// signed-in account, and a change of the signed-in user rebuilds it empty (timers,
// subscriptions and in-memory messages of the previous account are dropped).
//
// The controller owns the state and publishes it; the work is done by its collaborators
// (ChatHistory, ChatSender, ChatRealtime, ChatE2eResolver), which see it through ChatHost.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "application/core/chat/chat_e2e_resolver.h"
#include "application/core/chat/chat_history.h"
#include "application/core/chat/chat_host.h"
#include "application/core/chat/chat_realtime.h"
#include "application/core/chat/chat_sender.h"
#include "application/core/chat/chat_state.h"
#include "application/models/chat/message.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

class LocalDb;
class SocketService;

class ChatController : public platform::state::Notifier<ChatState>, private ChatHost {
 public:
  static constexpr std::chrono::milliseconds kOpenWatchdog = ChatHistory::kOpenWatchdog;
  static constexpr std::chrono::milliseconds kMarkReadDebounce = ChatRealtime::kMarkReadDebounce;
  static constexpr std::chrono::milliseconds kDecryptRetryGap = ChatE2eResolver::kDecryptRetryGap;
  static constexpr std::chrono::milliseconds kHttpRetryStep = kChatHttpRetryStep;
  static constexpr std::chrono::milliseconds kEditWaitLimit = ChatSender::kEditWaitLimit;
  static constexpr int kHttpAttempts = kChatHttpAttempts;
  static constexpr int kNewestPage = ChatHistory::kNewestPage;
  static constexpr int kGapFillPage = ChatHistory::kGapFillPage;
  static constexpr int kGapFillMaxPages = ChatHistory::kGapFillMaxPages;
  static constexpr int kJumpPage = ChatHistory::kJumpPage;
  static constexpr int kJumpMaxPages = ChatHistory::kJumpMaxPages;
  static constexpr int kDuplicateScanRows = ChatSender::kDuplicateScanRows;

  explicit ChatController(std::string conversationId);
  ~ChatController() override;
  ChatState build() override;

  const std::string& conversationId() const override { return conversationId_; }

  // History.
  platform::Task<void> reloadLatest() { return history_.reloadLatest(); }
  platform::Task<void> loadMore(std::optional<int> limit = std::nullopt) { return history_.loadMore(limit); }
  platform::Task<bool> ensureMessageLoaded(std::string messageId, std::optional<Timestamp> createdAt = std::nullopt) {
    return history_.ensureMessageLoaded(std::move(messageId), createdAt);
  }
  void clearLocal() { history_.clearLocal(); }
  // Once no screen shows the chat: only the newest page stays loaded, so a read-through is not
  // kept in memory and the next open costs what its first screenful costs.
  void keepNewestPage() { history_.keepNewest(kNewestPage); }

  // Realtime and read marking.
  platform::Task<void> ingestServerMessage(nlohmann::json json) { return realtime_.ingestServerMessage(std::move(json)); }
  void markReadSoon() { realtime_.markReadSoon(); }

  // Sending and the outbox. Payloads reach the server with their keys in the order given; the
  // keys the controller adds (`clientSendId`, `conversationId`) follow them, or keep the place
  // of a value they replace.
  platform::Task<bool> send(nlohmann::ordered_json payload, bool awaitDelivery = false) {
    return sender_.send(std::move(payload), awaitDelivery);
  }
  // True while this run's own send of the row is queued or under way: that send settles the row.
  bool sendInFlight(const std::string& rowId) const { return sender_.sendInFlight(rowId); }
  platform::Task<void> processOutboxItem(std::string rowId, nlohmann::ordered_json payload) {
    return sender_.processOutboxItem(std::move(rowId), std::move(payload));
  }
  platform::Task<void> sendQueuedUnlocked(std::string rowId, nlohmann::ordered_json payload) {
    return sender_.sendQueuedUnlocked(std::move(rowId), std::move(payload));
  }
  platform::Task<bool> queueOfflineMedia(std::string fileName, std::string localPath, std::string type,
                                         OfflineMediaOptions options = {}) {
    return sender_.queueOfflineMedia(std::move(fileName), std::move(localPath), std::move(type), std::move(options));
  }
  platform::Task<void> retrySend(std::string messageId) { return sender_.retrySend(std::move(messageId)); }

  // Operations on one message.
  platform::Task<void> edit(std::string messageId, std::string text) {
    return sender_.edit(std::move(messageId), std::move(text));
  }
  platform::Task<void> deleteMessage(std::string messageId) { return sender_.deleteMessage(std::move(messageId)); }
  platform::Task<void> react(std::string messageId, std::string emoji) {
    return sender_.react(std::move(messageId), std::move(emoji));
  }
  platform::Task<void> setStickerSize(std::string messageId, double size) {
    return sender_.setStickerSize(std::move(messageId), size);
  }
  platform::Task<void> setBubbleEffect(std::string messageId, std::string effect) {
    return sender_.setBubbleEffect(std::move(messageId), std::move(effect));
  }
  platform::Task<std::string> translate(std::string messageId, std::string locale) {
    return sender_.translate(std::move(messageId), std::move(locale));
  }
  platform::Task<std::string> transcribe(std::string messageId) { return sender_.transcribe(std::move(messageId)); }

  // Inspection for the screen and for tests.
  bool decryptRetryPending() const { return e2e_.retryPending(); }
  int emptyHistoryRetryAttempts() const { return history_.emptyHistoryRetryAttempts(); }
  bool reloadRunning() const { return history_.reloadRunning(); }

 private:
  // ChatHost.
  const ChatState& chatState() const override { return state(); }
  void setChatState(ChatState next) override { setState(std::move(next)); }
  platform::state::ProviderContainer& container() const override { return *container_; }
  std::weak_ptr<void> openLifetime() const override;
  void spawn(platform::Task<void> task) override;
  std::shared_ptr<LocalDb> db() const override { return db_; }
  std::shared_ptr<SocketService> socket() const override { return socket_; }
  bool sendCancelled(const std::string& id) const override { return sender_.sendCancelled(id); }

  // Cache, outbox bubbles, then the newest page, the end-to-end set-up and the read mark.
  platform::Task<void> openSequence();
  void close();

  std::string conversationId_;
  platform::state::ProviderContainer* container_ = nullptr;
  std::shared_ptr<LocalDb> db_;
  std::shared_ptr<SocketService> socket_;
  // One per build: ending it (dispose) drops every coroutine of that open chat at its next wait.
  std::optional<platform::TaskScope> open_;
  ChatE2eResolver e2e_;
  ChatSender sender_;
  ChatHistory history_;
  ChatRealtime realtime_;
};

extern const platform::state::NotifierProviderFamily<ChatController, std::string> chatProvider;

}  // namespace vantrel
