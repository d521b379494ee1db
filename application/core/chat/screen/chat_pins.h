#pragma once
// Pinning a message of the open chat on the server, and what the pinned-message banner and its
// sheet show. The pin lives in the conversation record only: nothing changes locally before the
// server answers, and the merged answer updates the banner, the menu and the conversation list.
#include <optional>
#include <string>

#include "application/models/chat/message.h"
#include "application/models/social/conversation.h"
#include "platform/async/task.h"
#include "platform/state/provider_container.h"

namespace vantrel {

// The user text of a failure, or none on success (an answer without `conversation` changes nothing).
platform::Task<std::optional<std::string>> pinChatMessage(platform::state::ProviderContainer& container,
                                                          std::string conversationId, Message message);
// Removes whatever message is pinned; takes no message id.
platform::Task<std::optional<std::string>> dismissPinnedMessage(platform::state::ProviderContainer& container,
                                                                std::string conversationId);

struct PinnedMessageTexts {
  std::string label;    // "Pinned message"
  std::string dismiss;  // "Dismiss"
  std::string jumpTo;   // "Jump to"
  std::string cancel;   // "Cancel"
};
PinnedMessageTexts pinnedMessageTexts(bool hungarian);

struct PinnedBannerModel {
  std::string messageId;
  std::string previewText;  // the sheet's body: never the sender's name
  std::string previewLine;  // "<sender> · <preview>" when the sender is known
  std::string messageType;
  std::optional<std::string> thumbUrl;  // set only when the type has a thumbnail
};
// None when the conversation has no pinned message (an empty id included).
std::optional<PinnedBannerModel> pinnedBannerFor(const Conversation& conversation,
                                                 const std::optional<std::string>& senderName, bool hungarian);

}  // namespace vantrel
