#pragma once
// What a conversation row's last-message line shows for a text: a row of still emoji when the
// text is nothing but emoji tokens (or the message is one animated emoji), else one plain line
// with the known tokens written as their characters.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/models/social/conversation.h"

namespace vantrel {

inline constexpr const char* kDefaultEmojiPack = "yellow_heads";

struct ConversationPreviewContent {
  std::vector<std::string> emojiIds;  // not empty: the row of still emoji, from `pack`
  std::string pack;
  std::string text;  // otherwise the plain line
};

// The ids of a text made only of ":id:" tokens and white space (at least one token); none for
// anything else. Unknown ids count: the catalog is not asked.
std::optional<std::vector<std::string>> tokenOnlyEmojiIds(std::string_view text);

ConversationPreviewContent conversationPreviewContent(const Conversation& conversation, std::string_view text);

// The key an encrypted row's local preview is tied to: a new last message asks again.
std::string e2eListPreviewKey(const Conversation& conversation);

}  // namespace vantrel
