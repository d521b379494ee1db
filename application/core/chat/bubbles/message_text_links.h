#pragma once
// Links inside message text: finding them, trimming their trailing punctuation, and the one rule
// for which tapped links leave the application.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/core/chat/links/chat_links.h"
#include "application/core/chat/links/open_text_link.h"

namespace vantrel {

// One piece of a message text: plain text, a link (label is the whole link; shortening is the
// view's) or a known emoji token.
struct TextRun {
  enum Kind { plain, link, emojiToken } kind = plain;
  std::string text;  // as shown; for a link the trimmed link, for a token the emoji id
  std::size_t at = 0;  // a token's byte position in the message text
};
// Splits with a budget of 4 n + 64 steps; throws ChatRenderStallException past it.
std::vector<TextRun> splitMessageText(std::string_view text);

// Tapped links open through `openTextLink` (links/open_text_link.h): http and https only.

}  // namespace vantrel
