#pragma once
// The chat's sending: the optimistic bubble, the delivery (socket ack, HTTP fallback with
// retries, end-to-end envelope, duplicate check), the outbox (queueing, replay, offline media,
// bubbles restored from it), the temp-id waiters and the operations on single messages.
#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "application/models/chat/message.h"
#include "application/core/upload/media_upload_job.h"
#include "platform/async/cancellation.h"
#include "platform/async/completer.h"
#include "platform/async/serial_queue.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"

namespace vantrel {

class ApiClient;
struct ChatMediaUploadMemo;
class ChatE2eResolver;
class ChatHost;

struct OfflineMediaOptions {
  std::optional<std::string> mimeType;
  std::optional<std::string> appName;
  std::optional<std::string> appVersion;
  std::optional<std::string> replyToId;
  std::optional<std::string> thumbPath;
  bool startUpload = false;
};

class ChatSender {
 public:
  static constexpr std::chrono::milliseconds kEditWaitLimit{35000};
  static constexpr int kDuplicateScanRows = 80;

  ChatSender(ChatHost& host, ChatE2eResolver& e2e) : host_(host), e2e_(e2e) {}

  platform::Task<bool> send(nlohmann::ordered_json payload, bool awaitDelivery);
  platform::Task<void> processOutboxItem(std::string rowId, nlohmann::ordered_json payload);
  platform::Task<void> sendQueuedUnlocked(std::string rowId, nlohmann::ordered_json payload);
  platform::Task<bool> queueOfflineMedia(std::string fileName, std::string localPath, std::string type,
                                         OfflineMediaOptions options);
  platform::Task<void> retrySend(std::string messageId);
  // The stored outbox rows of this chat shown as their pending (or failed) bubbles.
  platform::Task<void> hydrateOutboxBubbles();
  // The pending bubble `tempId` becomes the confirmed server message.
  void finalizeWithServerMessage(const std::string& tempId, const Message& server);
  bool sendCancelled(const std::string& id) const { return cancelledSends_.count(id) != 0; }
  bool sendInFlight(const std::string& id) const { return inFlight_.count(id) != 0; }

  platform::Task<void> edit(std::string messageId, std::string text);
  platform::Task<void> deleteMessage(std::string messageId);
  platform::Task<void> react(std::string messageId, std::string emoji);
  platform::Task<void> setStickerSize(std::string messageId, double size);
  platform::Task<void> setBubbleEffect(std::string messageId, std::string effect);
  platform::Task<std::string> translate(std::string messageId, std::string locale);
  platform::Task<std::string> transcribe(std::string messageId);

  // The chat closed: waiters fail with "chat closed", the cancelled sends are forgotten.
  void close();

 private:
  Message optimisticBubble(const std::string& tempId, const nlohmann::ordered_json& payload, const std::string& me);
  std::optional<ReplyRef> replyRefFromPayload(const nlohmann::ordered_json& payload);
  platform::Task<bool> finishSend(std::string tempId, nlohmann::ordered_json payload, Message bubble);
  // Writes the outbox row of a send (true: on disk). A row the database does not take stays in
  // memory (`unstored_`) and its write is tried again until it is stored or no longer needed.
  platform::Task<bool> keepInOutbox(std::string tempId, nlohmann::ordered_json row, std::optional<std::string> error);
  platform::Task<void> storeUnstoredRows();
  void scheduleUnstoredRetry();
  // The send is settled (delivered or deleted): its row goes from memory and from the database.
  platform::Task<void> forgetOutboxRow(std::string tempId);
  platform::Task<bool> finishSendUnlocked(std::string tempId, nlohmann::ordered_json payload, Message bubble);
  platform::Task<nlohmann::json> deliverPayload(std::string tempId, nlohmann::ordered_json& payload);
  platform::Task<nlohmann::json> postMessageHttpWithGatewayRetry(std::shared_ptr<ApiClient> api,
                                                                 nlohmann::ordered_json payload, std::string tempId);
  platform::Task<std::optional<Message>> findDeliveredDuplicate(nlohmann::ordered_json payload);
  void completeTempId(const std::string& tempId, const std::string& serverId);
  void failTempId(const std::string& tempId, std::exception_ptr error);
  void markFailed(const std::string& tempId, const Message& bubble);
  platform::Task<void> discardCancelledDelivery(std::string tempId, std::string serverId);
  platform::Task<nlohmann::ordered_json> uploadOfflineMedia(std::string rowId, nlohmann::ordered_json payload,
                                                    std::shared_ptr<ChatMediaUploadMemo> memo,
                                                    platform::CancellationToken cancel, UploadProgressFn onProgress);
  platform::Task<void> uploadOfflineMediaInto(std::string rowId, nlohmann::ordered_json payload,
                                              std::shared_ptr<std::optional<nlohmann::ordered_json>> result,
                                              std::shared_ptr<ChatMediaUploadMemo> memo,
                                              platform::CancellationToken cancel, UploadProgressFn onProgress);
  platform::Task<void> sendQueuedOnChain(std::string rowId, nlohmann::ordered_json payload);
  void patchPendingMedia(const std::string& rowId, const MediaInfo& uploaded);
  void invalidateOutboxCount();
  platform::Task<std::string> serverIdForOutgoingEdit(std::string id);
  // Emits a request whose acknowledgement carries the updated message, and merges that message.
  platform::Task<void> emitAndMerge(std::string event, nlohmann::ordered_json payload);

  ChatHost& host_;
  ChatE2eResolver& e2e_;
  platform::SerialQueue sendChain_;
  std::multimap<std::string, std::shared_ptr<platform::Completer<std::string>>> tempCompleters_;
  std::set<std::string> cancelledSends_;  // temp ids deleted while their send was in flight
  struct UnstoredRow {
    nlohmann::ordered_json row;
    std::optional<std::string> error;
  };
  std::map<std::string, UnstoredRow> unstored_;  // outbox rows the database did not take yet
  std::set<std::string> inFlight_;               // sends between send() and their settling
  platform::Timer unstoredRetry_;
  int unstoredRetries_ = 0;
};

}  // namespace vantrel
