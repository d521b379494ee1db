#pragma once
// Voice auto-play: the voice message that should start next, for the whole process. A player
// that finishes names the directly newer voice message; the player showing it starts by itself.
#include <optional>
#include <string>

#include "platform/state/state.h"

namespace vantrel {

class VoiceAutoPlayController : public platform::state::Notifier<std::optional<std::string>> {
 public:
  std::optional<std::string> build() override { return std::nullopt; }
  void set(std::string messageId) { setState(std::optional<std::string>(std::move(messageId))); }
  // Only when the state names this message.
  void clear(const std::string& messageId) {
    if (state() == messageId) setState(std::nullopt);
  }
};

extern const platform::state::NotifierProvider<VoiceAutoPlayController> voiceAutoPlayProvider;

}  // namespace vantrel
