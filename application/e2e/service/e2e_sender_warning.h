#pragma once
// Conversations in which a message claimed a sender identity that the partner never published:
// the chat shows the key-mismatch warning for them.
#include <set>
#include <string>

#include "platform/state/provider_container.h"
#include "platform/state/providers.h"

namespace vantrel {

class E2eSenderWarningNotifier : public platform::state::Notifier<std::set<std::string>> {
 public:
  std::set<std::string> build() override { return {}; }
  void raise(const std::string& conversationId);
};
extern const platform::state::NotifierProvider<E2eSenderWarningNotifier> e2eSenderWarningProvider;

void raiseE2eSenderWarning(platform::state::ProviderContainer& container, const std::string& conversationId);

}  // namespace vantrel
