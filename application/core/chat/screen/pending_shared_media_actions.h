#pragma once
// Reply requests that the media viewer and the shared-media grid hand back to a chat: the latest
// one per conversation, taken out by an open chat screen of that conversation.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/state/providers.h"

namespace vantrel {

struct SharedMediaPopResult {
  std::string messageId;
  bool reply = true;  // false: the gallery's Forward
  // Set by queue(): the same request made again is a new request, not an unchanged value.
  std::uint64_t serial = 0;
  bool operator==(const SharedMediaPopResult&) const = default;
};

enum class SharedMediaSheetAction { reply, forward };

class PendingSharedMediaActionsNotifier : public platform::state::Notifier<std::map<std::string, SharedMediaPopResult>> {
 public:
  std::map<std::string, SharedMediaPopResult> build() override { return {}; }
  // Replaces an earlier request of the conversation.
  void queue(const std::string& conversationId, SharedMediaPopResult result);
  // No change (and no new state) when the conversation has none.
  void clear(const std::string& conversationId);

 private:
  std::uint64_t serial_ = 0;
};

extern const platform::state::NotifierProvider<PendingSharedMediaActionsNotifier> pendingSharedMediaActionsProvider;
extern const platform::state::ProviderFamily<std::optional<SharedMediaPopResult>, std::string>
    pendingSharedMediaActionProvider;

void queueSharedMediaAction(platform::state::ProviderContainer& container, const std::string& conversationId,
                            SharedMediaPopResult result);

}  // namespace vantrel
