#pragma once
// Conversations in which a message was not taken at its word: the chat shows the key-mismatch
// warning for them, saying which of these happened.
#include <map>
#include <string>

#include "platform/state/provider_container.h"
#include "platform/state/providers.h"

namespace vantrel {

// In rising weight: a conversation shows the heaviest it met.
enum class E2eSenderWarningKind {
  // Opened, but with another key than the one its header names.
  headerMismatch,
  // Sealed with a key this device never saw the partner publish; not shown.
  unknownKey,
  // One of this account's own envelopes, sent back under the partner's name; not shown.
  reflected,
};

class E2eSenderWarningNotifier : public platform::state::Notifier<std::map<std::string, E2eSenderWarningKind>> {
 public:
  std::map<std::string, E2eSenderWarningKind> build() override { return {}; }
  void raise(const std::string& conversationId, E2eSenderWarningKind kind);
};
extern const platform::state::NotifierProvider<E2eSenderWarningNotifier> e2eSenderWarningProvider;

void raiseE2eSenderWarning(platform::state::ProviderContainer& container, const std::string& conversationId,
                           E2eSenderWarningKind kind = E2eSenderWarningKind::unknownKey);

}  // namespace vantrel
