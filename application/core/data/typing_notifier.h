#pragma once
// Who is typing in which conversation, from the server's relayed typing notices. Notices expire
// on their own (28 s after a start, 2 s after a stop), so a lost stop never leaves anyone typing.
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/async/subscription.h"
#include "platform/async/timer.h"
#include "platform/state/providers.h"

namespace vantrel {

// The realtime typing notice (the same name as the outbound emit).
inline constexpr std::string_view kTyping = "typing";

using TypingMap = std::map<std::string, std::set<std::string>>;

class TypingNotifier : public platform::state::Notifier<TypingMap> {
 public:
  static constexpr std::chrono::milliseconds kTypingExpiry{28000};
  static constexpr std::chrono::milliseconds kStopGrace{2000};

  TypingMap build() override;
  // Removes the user at once (their message arrived) and cancels the pending expiry.
  void clearUser(const std::string& conversationId, const std::string& userId);
  // One `typing` event payload.
  void onTyping(const nlohmann::json& payload);

 private:
  void set(const std::string& conversationId, const std::string& userId, bool typing);
  void startTimer(const std::string& conversationId, const std::string& userId, std::chrono::milliseconds after);

  platform::Subscription sub_;
  std::map<std::string, platform::Timer> timers_;
};

extern const platform::state::NotifierProvider<TypingNotifier> typingProvider;
extern const platform::state::ProviderFamily<std::set<std::string>, std::string> typingForConversationProvider;

}  // namespace vantrel
