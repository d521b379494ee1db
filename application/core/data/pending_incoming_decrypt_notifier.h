#pragma once
// Senders whose newly arrived encrypted message is still being decrypted, per conversation. The
// chat shows its typing bubble for them too; a mark clears itself after 15 s.
#include <chrono>
#include <map>
#include <set>
#include <string>

#include "platform/async/timer.h"
#include "platform/state/providers.h"

namespace vantrel {

using PendingDecryptMap = std::map<std::string, std::set<std::string>>;

class PendingIncomingDecryptNotifier : public platform::state::Notifier<PendingDecryptMap> {
 public:
  static constexpr std::chrono::milliseconds kAutoRelease{15000};

  PendingDecryptMap build() override;
  void hold(const std::string& conversationId, const std::string& senderId);
  void release(const std::string& conversationId, const std::string& senderId);

 private:
  std::map<std::string, platform::Timer> timers_;
};

extern const platform::state::NotifierProvider<PendingIncomingDecryptNotifier> pendingIncomingDecryptProvider;
extern const platform::state::ProviderFamily<std::set<std::string>, std::string>
    pendingIncomingDecryptForConversationProvider;

}  // namespace vantrel
