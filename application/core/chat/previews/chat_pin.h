#pragma once
// What a pinned message shows in the pinned-message banner, and the snapshot of it that the pin
// request sends (the server hands it back in the conversation's pinned fields).
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "application/models/chat/message.h"

namespace vantrel {

struct PinSnapshot {
  std::string preview;
  std::string messageType;
  std::optional<std::string> thumbUrl;

  // Exactly the three keys preview, messageType, thumbUrl (null when none).
  nlohmann::json toJson() const;
};

// Never empty.
std::string pinnedPreviewForMessage(const Message& m);
PinSnapshot pinSnapshotForMessage(const Message& m);

}  // namespace vantrel
