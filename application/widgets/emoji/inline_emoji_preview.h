#pragma once
// Short previews of a message text (the reply banner, reply quotes) with animated emoji drawn as
// small stills, and the unicode-emoji runs of a chat text drawn with the emoji font: the rules
// that split a text into what a preview shows, in order.
#include <string>
#include <string_view>
#include <vector>

#include "application/core/chat/composer/chat_text_format.h"

namespace vantrel {

struct InlinePreviewPiece {
  enum class Kind { text, emoji };
  Kind kind = Kind::text;
  FormattedSegment segment;  // text: what to show and how (no flags when unformatted)
  bool emojiRun = false;     // text: a unicode emoji run, drawn at 17.4 pt on its own line height
  std::string assetPath;     // emoji: the Lottie asset of the still thumb
  bool operator==(const InlinePreviewPiece&) const = default;
};

// The plain parts of `text` with skin tones outside emoji runs dropped, and each unicode emoji
// run (tones kept inside it) as its own piece; appended to `out`.
void appendTextWithSystemEmojiSpans(std::vector<InlinePreviewPiece>& out, const FormattedSegment& base,
                                    std::string_view text);

// The pieces of a preview: composer placeholders (and no known token) become thumbs with every
// other character plain; a text without known tokens is chat-formatted; otherwise known tokens
// become thumbs and the text between them is formatted. The token scan is bounded by
// 4 x length + 64 steps and throws ChatRenderStallException("InlineEmojiPreviewText", ...) past it.
std::vector<InlinePreviewPiece> inlineEmojiPreviewPieces(std::string_view text);

// The thumbs of an emoji-only text: one asset per known token of the trimmed text, in order.
std::vector<std::string> emojiOnlyRowAssets(std::string_view text);

}  // namespace vantrel
