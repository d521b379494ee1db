#pragma once
// The composer field's editing rules: the two input formatters (whole emoji tokens, pasted
// lists), caret insertion, and mentions. Offsets are code points.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/core/chat/composer/chat_text_format.h"
#include "application/models/social/app_user.h"

namespace vantrel {

using KnownEmojiId = std::function<bool(std::string_view)>;

// A deletion that touches a known ":id:" token removes the whole token; characters the edit
// removed outside tokens stay. An edit that also typed text (a selection overwritten) keeps
// the typed text in place of the selection and the tokens it touched.
ComposerTextValue protectEmojiTokens(const ComposerTextValue& oldValue, const ComposerTextValue& newValue,
                                     const KnownEmojiId& isKnownId);
// Text inserted at a caret that looks like a pasted list is normalised (bullets, line ends).
// A lone line feed (the Enter of an on-screen keyboard) passes unchanged.
ComposerTextValue normalizePastedEdit(const ComposerTextValue& oldValue, const ComposerTextValue& newValue);

// Replaces the selection (clamped; an invalid one acts as the end) and puts the caret after.
ComposerTextValue insertTextAtCursor(const ComposerTextValue& value, std::string_view text);

// Group chats: users named after "@" (full display name or its first word), and every bot
// when the assistant's handle "@orlaine" stands alone.
std::vector<std::string> detectMentions(std::string_view text, const std::vector<AppUser>& users);
// The text before the caret ends in "@" and word characters: the lower-cased query.
std::optional<std::string> mentionQueryBeforeCursor(const ComposerTextValue& value);
std::vector<AppUser> mentionSuggestions(const ComposerTextValue& value, bool isGroup, const std::vector<AppUser>& users,
                                        const std::vector<std::string>& memberIds, const std::string& meId);
std::optional<ComposerTextValue> applyMention(const ComposerTextValue& value, const AppUser& user);

std::string firstWordOf(std::string_view displayName);

}  // namespace vantrel
