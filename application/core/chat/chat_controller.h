#pragma once
// The message list of one conversation and everything done with it: history, realtime
// events, sending with the outbox, decrypt retries and the operations on single messages.
// One controller per conversation id (`chatProvider`), created on first read and kept for the
// process; a change of the signed-in user rebuilds it empty (timers, subscriptions and
// in-memory messages of the previous account are dropped).
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/chat/chat_state.h"
#include "application/models/chat/message.h"
#include "platform/async/async.h"
#include "platform/http/request.h"
#include "platform/state/providers.h"

namespace vantrel {

class LocalDb;
class SocketService;
class ApiClient;
struct Conversation;
struct MessageEvent;

struct OfflineMediaOptions {
  std::optional<std::string> mimeType;
  std::optional<std::string> appName;
  std::optional<std::string> appVersion;
  std::optional<std::string> replyToId;
  std::optional<std::string> thumbPath;
  bool startUpload = false;
};

class ChatController : public platform::state::Notifier<ChatState> {
 public:
  static constexpr std::chrono::milliseconds kOpenWatchdog{8000};
  static constexpr std::chrono::milliseconds kMarkReadDebounce{600};
  static constexpr std::chrono::milliseconds kDecryptRetryGap{800};
  static constexpr std::chrono::milliseconds kHttpRetryStep{350};
  static constexpr std::chrono::milliseconds kEditWaitLimit{35000};
  static constexpr int kHttpAttempts = 3;
  static constexpr int kNewestPage = 50;
  static constexpr int kGapFillPage = 100;
  static constexpr int kGapFillMaxPages = 48;
  static constexpr int kJumpPage = 100;
  static constexpr int kJumpMaxPages = 80;
  static constexpr int kDuplicateScanRows = 80;

  explicit ChatController(std::string conversationId);
  ChatState build() override;

  const std::string& conversationId() const { return conversationId_; }

  // History.
  platform::Task<void> reloadLatest();
  platform::Task<void> loadMore(std::optional<int> limit = std::nullopt);
  platform::Task<bool> ensureMessageLoaded(std::string messageId, std::optional<Timestamp> createdAt = std::nullopt);
  void clearLocal();

  // Realtime and read marking.
  platform::Task<void> ingestServerMessage(nlohmann::json json);
  void markReadSoon();

  // Sending and the outbox.
  platform::Task<bool> send(nlohmann::json payload, bool awaitDelivery = false);
  platform::Task<void> processOutboxItem(std::string rowId, nlohmann::json payload);
  platform::Task<void> sendQueuedUnlocked(std::string rowId, nlohmann::json payload);
  platform::Task<bool> queueOfflineMedia(std::string fileName, std::string localPath, std::string type,
                                         OfflineMediaOptions options = {});
  platform::Task<void> retrySend(std::string messageId);

  // Operations on one message.
  platform::Task<void> edit(std::string messageId, std::string text);
  platform::Task<void> deleteMessage(std::string messageId);
  platform::Task<void> react(std::string messageId, std::string emoji);
  platform::Task<void> setStickerSize(std::string messageId, double size);
  platform::Task<void> setBubbleEffect(std::string messageId, std::string effect);
  platform::Task<std::string> translate(std::string messageId, std::string locale);
  platform::Task<std::string> transcribe(std::string messageId);

  // Inspection for the screen and for tests.
  bool decryptRetryPending() const { return decryptRetryTimer_.isActive() || decryptRetryRunning_; }
  int emptyHistoryRetryAttempts() const { return emptyHistoryRetryAttempts_; }
  bool reloadRunning() const { return reloadChain_.isBusy(); }

 private:
  struct Alive;
  Alive alive();

  // Inputs.
  std::string meId();
  std::optional<Conversation> conversation();
  std::shared_ptr<ApiClient> api();
  bool cannotSendNow();
  std::optional<Timestamp> clearedAtCutoff();
  Timestamp now() const;
  std::string messagesPath() const;
  void logDebug(const std::string& line) const;

  // Open.
  platform::Task<void> openSequence(Alive alive);
  platform::Task<void> loadFromCache(Alive alive);

  // History.
  platform::Task<void> reloadLatestUnlocked(Alive alive);
  platform::Task<platform::http::Response> getMessagesHttpWithGatewayRetry(
      std::shared_ptr<ApiClient> api, std::vector<std::pair<std::string, std::string>> query);
  platform::Task<void> fillRecentGapAdditive(Alive alive, Timestamp before, int generation, Timestamp at);
  void maybeScheduleEmptyHistoryRetry(bool resetAttempts = false);
  bool expectsServerHistory();
  platform::Task<void> reloadThenRetry(Alive alive);

  // Merge.
  void upsert(const Message& incoming);
  void applyServerPageMerge(const std::vector<nlohmann::json>& rows, bool hasMore);
  std::vector<Message> parseVisible(const std::vector<nlohmann::json>& rows);
  void publish(MessageList list, MessageChanges changes);
  void prefetchMedia(const std::vector<Message>& messages);
  void prefetchMedia(const MessageList& messages);

  // Realtime.
  void subscribe();
  void onStoreEvent(const MessageEvent& event);
  platform::Task<void> onMessageNew(Message message, nlohmann::json raw);
  platform::Task<void> onMessageChanged(Message message, nlohmann::json raw, bool edited);
  void onMessageDeleted(const nlohmann::json& payload);
  void onReceiptRead(const nlohmann::json& payload);
  void onReceiptDelivered(const nlohmann::json& payload);
  void addReceipts(std::vector<Receipt> Message::*receipts, const std::string& userId, Timestamp at,
                   const std::function<bool(const Message&)>& applies);
  void onConnectionState(bool connected);
  platform::Task<void> afterReconnect(Alive alive);
  platform::Task<void> markReadNow(Alive alive);
  void storeRow(nlohmann::json row);

  // End-to-end resolution.
  platform::Task<Message> resolveE2eMessage(Message message, std::optional<nlohmann::json> fallbackPayload = std::nullopt,
                                            std::optional<std::string> fallbackPlaintext = std::nullopt);
  platform::Task<std::vector<Message>> resolveE2eMessages(std::vector<Message> messages);
  platform::Task<void> reresolveAllMessages(Alive alive);
  bool needsE2eDecryptRetryFor(const Message& m);
  void scheduleDecryptRetry();
  platform::Task<void> reresolveUndecrypted(Alive alive);

  // Sending.
  Message optimisticBubble(const std::string& tempId, const nlohmann::json& payload, const std::string& me);
  std::optional<ReplyRef> replyRefFromPayload(const nlohmann::json& payload);
  platform::Task<bool> finishSend(std::string tempId, nlohmann::json payload, Message bubble);
  platform::Task<bool> finishSendUnlocked(Alive alive, std::string tempId, nlohmann::json payload, Message bubble);
  platform::Task<nlohmann::json> deliverPayload(std::string tempId, nlohmann::json& payload);
  platform::Task<nlohmann::json> postMessageHttpWithGatewayRetry(std::shared_ptr<ApiClient> api, nlohmann::json payload,
                                                                 std::string tempId);
  void finalizeWithServerMessage(const std::string& tempId, const Message& server);
  platform::Task<std::optional<Message>> findDeliveredDuplicate(nlohmann::json payload);
  void completeTempId(const std::string& tempId, const std::string& serverId);
  void failTempId(const std::string& tempId, std::exception_ptr error);
  void markFailed(const std::string& tempId, const Message& bubble);
  bool sendCancelled(const std::string& tempId) const { return cancelledSends_.count(tempId) != 0; }
  platform::Task<void> discardCancelledDelivery(std::string tempId, std::string serverId);

  // Outbox.
  platform::Task<void> hydrateOutboxBubbles(Alive alive);
  platform::Task<nlohmann::json> uploadOfflineMedia(std::string rowId, nlohmann::json payload);
  platform::Task<void> sendQueuedOnChain(std::string rowId, nlohmann::json payload);
  void patchPendingMedia(const std::string& rowId, const MediaInfo& uploaded);
  void invalidateOutboxCount();

  // Operations.
  platform::Task<std::string> serverIdForOutgoingEdit(std::string id);
  // Emits a request whose acknowledgement carries the updated message, and merges that message.
  platform::Task<void> emitAndMerge(std::string event, nlohmann::json payload);
  void removeMessageLocally(const std::string& id);
  void replaceInPlace(const Message& m);
  // Inserts at the message's place in the newest-first order (a binary search).
  static void placeSorted(MessageList& list, MessagePtr message);
  std::optional<Message> findById(const std::string& id) const;

  std::string conversationId_;
  int epoch_ = 0;  // raised at every dispose; coroutines of an older epoch stop touching state
  std::shared_ptr<LocalDb> db_;
  std::shared_ptr<SocketService> socket_;
  platform::SubscriptionBag subscriptions_;
  platform::state::ProviderContainer* container_ = nullptr;
  std::vector<platform::Subscription> providerSubs_;
  platform::Timer decryptRetryTimer_;
  platform::Timer openWatchdog_;
  platform::Timer emptyHistoryRetryTimer_;
  platform::Timer markReadTimer_;
  platform::SerialQueue reloadChain_;
  platform::SerialQueue sendChain_;
  std::multimap<std::string, std::shared_ptr<platform::Completer<std::string>>> tempCompleters_;
  std::set<std::string> cancelledSends_;  // temp ids deleted while their send was in flight
  bool decryptRetryRunning_ = false;
  int emptyHistoryRetryAttempts_ = 0;
  std::optional<Timestamp> lastGapFillAt_;
  int reloadGeneration_ = 0;
  std::optional<bool> lastE2eEnabled_;
};

extern const platform::state::NotifierProviderFamily<ChatController, std::string> chatProvider;

}  // namespace vantrel
