/*
 * Holds one waiting request per conversation in a map that is replaced as a whole on each change.
 * Callers queue through the container, and a chat watches its own entry through the family
 * provider.
 */
#include "application/core/chat/screen/pending_shared_media_actions.h"

namespace vantrel {

void PendingSharedMediaActionsNotifier::queue(const std::string& conversationId, SharedMediaPopResult result) {
  auto next = state();
  // The serial is part of the equality check, so asking twice for the same reply gives two unequal
  // values, serials 1 and 2. Clearing does not reset the counter.
  result.serial = ++serial_;
  next[conversationId] = std::move(result);
  setState(std::move(next));
}

void PendingSharedMediaActionsNotifier::clear(const std::string& conversationId) {
  if (!state().contains(conversationId)) return;
  auto next = state();
  next.erase(conversationId);
  setState(std::move(next));
}

const platform::state::NotifierProvider<PendingSharedMediaActionsNotifier> pendingSharedMediaActionsProvider(
    {.name = "pendingSharedMediaActions"});

const platform::state::ProviderFamily<std::optional<SharedMediaPopResult>, std::string> pendingSharedMediaActionProvider(
    [](platform::state::Ref& ref, const std::string& conversationId) -> std::optional<SharedMediaPopResult> {
      // This watches the whole map, then narrows it to one conversation's entry.
      const auto& all = ref.watch(pendingSharedMediaActionsProvider);
      auto it = all.find(conversationId);
      if (it == all.end()) return std::nullopt;
      return it->second;
    },
    {.name = "pendingSharedMediaAction"});

void queueSharedMediaAction(platform::state::ProviderContainer& container, const std::string& conversationId,
                            SharedMediaPopResult result) {
  platform::state::notifierOf(container, pendingSharedMediaActionsProvider).queue(conversationId, std::move(result));
}

}  // namespace vantrel
