#pragma once
// End-to-end resolution of the chat's messages: decrypting messages on their way into the list
// (a page goes in opened, never shown sealed first), the decrypt retries of entries still sealed,
// and the re-resolution of the whole list when the conversation's end-to-end flag changes.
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
  // The gap before a retry pass; it doubles up to the longest while passes open nothing, and
  // starts again when one does or the keys change.
  static constexpr std::chrono::milliseconds kDecryptRetryGap{800};
  static constexpr std::chrono::milliseconds kLongestDecryptRetryGap{30000};

  explicit ChatE2eResolver(ChatHost& host) : host_(host) {}

  // The message decrypted where it needs it (the fallbacks fill what a failed decrypt left
  // empty, for an own send), its reply preview taken from the list.
  platform::Task<Message> resolve(Message message, std::optional<nlohmann::json> fallbackPayload = std::nullopt,
                                  std::optional<std::string> fallbackPlaintext = std::nullopt);
  // The messages, each sealed one opened where it can be (and its opened copy stored), before
  // they go into the list.
  platform::Task<std::vector<Message>> openAll(std::vector<Message> messages);
  platform::Task<void> reresolveAll();
  // Sealed, and not a message the service holds as unopenable with the keys it has now.
  bool needsRetryFor(const Message& m) const;
  // A pass over every entry still sealed after the current gap, when there is one.
  void scheduleRetry();
  // The service's keys changed: a pass at once, the gap from its start.
  void onKeysChanged();
  bool retryPending() const { return retryTimer_.isActive() || retryRunning_; }

  // At build: the flag the re-resolution compares with.
  void startWatching(std::optional<bool> e2eEnabled) { lastE2eEnabled_ = e2eEnabled; }
  // The conversation's end-to-end flag as it is now; a change re-resolves the loaded messages.
  void onE2eFlag(std::optional<bool> e2eEnabled);
  void close();

 private:
  platform::Task<std::vector<Message>> resolveAll(std::vector<Message> messages);
  platform::Task<void> retryPass();
  // The message opened, or none when it stays sealed (a failure of the service included).
  platform::Task<std::optional<Message>> tryOpen(const Message& m);
  void storeOpened(const Message& m);

  ChatHost& host_;
  platform::Timer retryTimer_;
  bool retryRunning_ = false;
  bool passAgain_ = false;  // the keys changed while a pass ran
  std::chrono::milliseconds retryGap_ = kDecryptRetryGap;
  std::optional<bool> lastE2eEnabled_;
};

}  // namespace vantrel
