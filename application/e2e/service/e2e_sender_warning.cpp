/*
 * Keeps one warning kind per conversation in session state and lets it only rise.
 */
#include "application/e2e/service/e2e_sender_warning.h"

namespace vantrel {

void E2eSenderWarningNotifier::raise(const std::string& conversationId, E2eSenderWarningKind kind) {
  auto it = state().find(conversationId);
  // Relies on the enum's declaration order: after unknownKey a headerMismatch is ignored, while
  // reflected replaces it. Reordering the kinds would change which one wins.
  if (it != state().end() && it->second >= kind) return;
  auto next = state();
  next[conversationId] = kind;
  setState(std::move(next));
}

const platform::state::NotifierProvider<E2eSenderWarningNotifier> e2eSenderWarningProvider(
    {.name = "e2eSenderWarning", .scope = platform::state::Scope::session});

void raiseE2eSenderWarning(platform::state::ProviderContainer& container, const std::string& conversationId,
                           E2eSenderWarningKind kind) {
  platform::state::notifierOf(container, e2eSenderWarningProvider).raise(conversationId, kind);
}

}  // namespace vantrel
