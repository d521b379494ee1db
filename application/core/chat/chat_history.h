#pragma once
// The chat's history: the cached first fill, the newest page with its gap fill, older pages
// (server, else the local store), the jump to a message, the empty-history reloads and the
// open watchdog that clears a stuck loader.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/chat/message.h"
#include "platform/async/serial_queue.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/http/request.h"

namespace vantrel {

class ApiClient;
class ChatE2eResolver;
class ChatHost;
class ChatSender;

class ChatHistory {
 public:
  static constexpr std::chrono::milliseconds kOpenWatchdog{8000};
  static constexpr int kNewestPage = 50;
  static constexpr int kGapFillPage = 100;
  static constexpr int kGapFillMaxPages = 48;
  static constexpr int kJumpPage = 100;
  static constexpr int kJumpMaxPages = 80;

  ChatHistory(ChatHost& host, ChatE2eResolver& e2e, ChatSender& sender) : host_(host), e2e_(e2e), sender_(sender) {}

  // The stored newest page, shown before the server answers.
  platform::Task<void> loadFromCache();
  platform::Task<void> reloadLatest();
  platform::Task<void> loadMore(std::optional<int> limit);
  platform::Task<bool> ensureMessageLoaded(std::string messageId, std::optional<Timestamp> createdAt);
  void clearLocal();
  // Drops the loaded messages older than the newest `keep` (none of them on its way or failed)
  // and opens the older history again: they load back, page by page, when the list nears them.
  void keepNewest(std::size_t keep);
  // A reload, then the next empty-history retry unless the reload scheduled one.
  platform::Task<void> reloadThenRetry();
  void maybeScheduleEmptyHistoryRetry(bool resetAttempts = false);
  // Clears the loader if the first fill has not ended within kOpenWatchdog.
  void startOpenWatchdog();
  void stopOpenWatchdog() { openWatchdog_.cancel(); }

  int emptyHistoryRetryAttempts() const { return emptyHistoryRetryAttempts_; }
  bool reloadRunning() const { return reloadChain_.isBusy(); }
  void close();

 private:
  platform::Task<void> reloadLatestUnlocked();
  platform::Task<platform::http::Response> getMessagesHttpWithGatewayRetry(
      std::shared_ptr<ApiClient> api, std::vector<std::pair<std::string, std::string>> query);
  platform::Task<void> fillRecentGapAdditive(Timestamp before, int generation, Timestamp at);
  bool expectsServerHistory();
  // A server page merged into the list, its sealed messages opened first.
  platform::Task<void> applyServerPage(std::vector<nlohmann::json> rows, bool hasMore);
  std::vector<Message> parseVisible(std::vector<nlohmann::json> rows);

  ChatHost& host_;
  ChatE2eResolver& e2e_;
  ChatSender& sender_;
  platform::Timer openWatchdog_;
  platform::Timer emptyHistoryRetryTimer_;
  platform::SerialQueue reloadChain_;
  int emptyHistoryRetryAttempts_ = 0;
  std::optional<Timestamp> lastGapFillAt_;
  int reloadGeneration_ = 0;  // raised by each reload and at close; an older gap fill stops
};

}  // namespace vantrel
