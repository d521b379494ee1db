#pragma once
// End-to-end resolution of the chat's messages: decrypting a message on its way into the list,
// the decrypt retries of entries still sealed, and the re-resolution of the whole list when the
// conversation's end-to-end flag changes.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/chat/message.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"

namespace vantrel {

class ChatHost;

class ChatE2eResolver {
 public:
  static constexpr std::chrono::milliseconds kDecryptRetryGap{800};

  explicit ChatE2eResolver(ChatHost& host) : host_(host) {}

  // The message decrypted where it needs it (the fallbacks fill what a failed decrypt left
  // empty, for an own send), its reply preview taken from the list.
  platform::Task<Message> resolve(Message message, std::optional<nlohmann::json> fallbackPayload = std::nullopt,
                                  std::optional<std::string> fallbackPlaintext = std::nullopt);
  platform::Task<void> reresolveAll();
  bool needsRetryFor(const Message& m) const;
  // A retry in kDecryptRetryGap when some entry is still sealed (one at a time).
  void scheduleRetry();
  bool retryPending() const { return retryTimer_.isActive() || retryRunning_; }

  // At build: the flag the re-resolution compares with.
  void startWatching(std::optional<bool> e2eEnabled) { lastE2eEnabled_ = e2eEnabled; }
  // The conversation's end-to-end flag as it is now; a change re-resolves the loaded messages.
  void onE2eFlag(std::optional<bool> e2eEnabled);
  void close();

 private:
  platform::Task<std::vector<Message>> resolveAll(std::vector<Message> messages);
  platform::Task<void> reresolveUndecrypted();

  ChatHost& host_;
  platform::Timer retryTimer_;
  bool retryRunning_ = false;
  std::optional<bool> lastE2eEnabled_;
};

}  // namespace vantrel
