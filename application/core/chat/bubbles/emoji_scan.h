#pragma once
// Telling emoji-only texts apart: unicode emoji sequences, skin-tone modifiers and emoji tokens,
// scanned with a step budget so that no text can keep a row's build busy.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Length in bytes of the unicode emoji sequence (with its modifiers, variation selectors,
// keycaps, flags and zero-width joins) that starts at `pos`, or 0.
std::size_t unicodeEmojiLengthAt(std::string_view text, std::size_t pos);
// Length of the run of skin-tone modifiers (U+1F3FB..U+1F3FF) at `pos`, or 0.
std::size_t skinToneRunLengthAt(std::string_view text, std::size_t pos);

// Ids the emoji catalogue knows (its loaded packs, else its built-in set).
bool isKnownEmojiTokenId(std::string_view id);
// Length of a known token ":id:" at `pos`, or 0.
std::size_t knownEmojiTokenLengthAt(std::string_view text, std::size_t pos);

// A text made only of emoji and whitespace (at least one emoji); 4 n + 64 scan steps at most.
bool isEmojiOnlyMessage(const std::optional<std::string>& text);

struct EmojiCell {
  bool animated = false;
  std::string glyph;    // the unicode emoji of a glyph cell
  std::string emojiId;  // the id of an animated cell
  std::string key;      // "frameless-" + id + "-" + message id + "-" + position (animated cells)
};
// The cells of an emoji-only text, in order; the scan stops at anything else.
std::vector<EmojiCell> emojiOnlyCellsForText(std::string_view text, std::string_view messageId);

}  // namespace vantrel
