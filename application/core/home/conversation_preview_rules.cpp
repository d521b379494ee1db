#include "application/core/home/conversation_preview_rules.h"

#include <chrono>

#include "application/core/chat/emoji/emoji_catalog.h"

namespace vantrel {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::optional<std::vector<std::string>> tokenOnlyEmojiIds(std::string_view text) {
  std::vector<std::string> ids;
  std::size_t at = 0;
  while (at < text.size()) {
    if (isSpace(text[at])) {
      ++at;
      continue;
    }
    const auto token = emojiTokenAt(text, at);
    if (!token) return std::nullopt;
    ids.push_back(token->id);
    at = token->run.end;
  }
  if (ids.empty()) return std::nullopt;
  return ids;
}

ConversationPreviewContent conversationPreviewContent(const Conversation& c, std::string_view text) {
  const bool emojiMessage = c.lastMessageType == "emoji" && c.lastMessageEmoji.has_value();
  const std::string ownPack =
      c.lastMessageEmoji && !c.lastMessageEmoji->packId.empty() ? c.lastMessageEmoji->packId : kDefaultEmojiPack;
  if (emojiMessage && !c.lastMessageEmoji->id.empty()) return {{c.lastMessageEmoji->id}, ownPack, {}};
  if (auto ids = tokenOnlyEmojiIds(text)) return {std::move(*ids), ownPack, {}};
  if (emojiMessage) {
    const std::string& id = c.lastMessageEmoji->id;
    return {{}, {}, EmojiCatalog::unicodeCharForId(id).value_or(EmojiCatalog::labelForId(id))};
  }
  return {{}, {}, EmojiCatalog::expandTokensForPlainPreview(text)};
}

std::string e2eListPreviewKey(const Conversation& c) {
  const long long ms =
      c.lastMessageAt ? std::chrono::duration_cast<std::chrono::milliseconds>(c.lastMessageAt->time_since_epoch()).count()
                      : 0;
  return "e2e-preview-" + c.id + "-" + std::to_string(ms);
}

}  // namespace vantrel
