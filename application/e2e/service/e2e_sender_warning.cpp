#include "application/e2e/service/e2e_sender_warning.h"

namespace vantrel {

void E2eSenderWarningNotifier::raise(const std::string& conversationId) {
  if (state().count(conversationId)) return;
  auto next = state();
  next.insert(conversationId);
  setState(std::move(next));
}

const platform::state::NotifierProvider<E2eSenderWarningNotifier> e2eSenderWarningProvider(
    {.name = "e2eSenderWarning", .scope = platform::state::Scope::session});

void raiseE2eSenderWarning(platform::state::ProviderContainer& container, const std::string& conversationId) {
  platform::state::notifierOf(container, e2eSenderWarningProvider).raise(conversationId);
}

}  // namespace vantrel
