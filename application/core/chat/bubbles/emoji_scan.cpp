/*
 * Recognises emoji in UTF-8 text by measuring units: each length function takes a byte position
 * and returns how many bytes its unit covers there, or 0 for no match. The two public walks at the
 * end trim the text and try the same units in the same order, so a new kind of unit belongs in
 * both. They differ on unknown content: isEmojiOnlyMessage rejects the whole text, while
 * emojiOnlyCellsForText stops and keeps the cells found so far. Positions must fall on the start
 * of a character.
 */
#include "application/core/chat/bubbles/emoji_scan.h"

#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/core/common/text_trim.h"
#include "application/models/common/utf8_text.h"

namespace vantrel {
namespace {

bool isSkinTone(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }
bool isRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
bool isKeycapBase(char32_t c) { return (c >= '0' && c <= '9') || c == '#' || c == '*'; }

// Code points that are emoji when they stand alone (the pictographic blocks and the older
// symbols that the emoji set adopted).
bool isPictographic(char32_t c) {
  // Skin tones lie inside this block and are carved out, so that a loose modifier does not count
  // as an emoji. Regional indicators are excluded below likewise, since they need a partner.
  if (c >= 0x1F300 && c <= 0x1FAFF) return !isSkinTone(c);
  if (c >= 0x2600 && c <= 0x27BF) return true;
  if (c >= 0x1F000 && c <= 0x1F2FF) return !isRegionalIndicator(c);
  if (c >= 0x2B05 && c <= 0x2B55) return true;
  if (c >= 0x2190 && c <= 0x21FF) return true;
  if (c >= 0x2300 && c <= 0x23FF) return true;
  if (c >= 0x25A0 && c <= 0x25FF) return true;
  if (c == 0x00A9 || c == 0x00AE || c == 0x203C || c == 0x2049 || c == 0x2122 || c == 0x2139 ||
      c == 0x3030 || c == 0x303D || c == 0x3297 || c == 0x3299 || c == 0x2934 || c == 0x2935)
    return true;
  return false;
}

bool isWhitespace(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0 || c == 0x2028; }

// The ids the animated-emoji packs ship built in.

}  // namespace

std::size_t unicodeEmojiLengthAt(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  const Utf8Char first = utf8CharAt(text, pos);
  const char32_t c = first.codePoint;
  std::size_t at = pos + first.length;
  // A flag is two indicators of 4 bytes each, 8 in all. One without a partner returns 0, so an odd
  // run is not emoji-only.
  if (isRegionalIndicator(c)) {
    if (at >= text.size()) return 0;
    const Utf8Char second = utf8CharAt(text, at);
    return isRegionalIndicator(second.codePoint) ? first.length + second.length : 0;
  }
  // Digits, # and * are ordinary text unless U+20E3 follows. With the optional U+FE0F the sequence
  // takes 1 + 3 + 3 = 7 bytes.
  if (isKeycapBase(c)) {
    // "1️⃣": base, optional U+FE0F, U+20E3.
    if (at >= text.size()) return 0;
    Utf8Char d = utf8CharAt(text, at);
    if (d.codePoint == 0xFE0F) {
      at += d.length;
      if (at >= text.size()) return 0;
      d = utf8CharAt(text, at);
    }
    return d.codePoint == 0x20E3 ? at + d.length - pos : 0;
  }
  if (!isPictographic(c)) return 0;
  // Modifiers and joined parts.
  while (at < text.size()) {
    const Utf8Char m = utf8CharAt(text, at);
    const char32_t mc = m.codePoint;
    if (mc == 0xFE0F || mc == 0x20E3 || isSkinTone(mc) || (mc >= 0xE0020 && mc <= 0xE007F)) {
      at += m.length;
      continue;
    }
    // A joiner is taken only together with a pictograph after it: two 4-byte emoji joined by
    // U+200D measure 4 + 3 + 4 = 11 bytes. A dangling joiner stays outside the unit.
    if (mc == 0x200D && at + m.length < text.size()) {
      const Utf8Char joined = utf8CharAt(text, at + m.length);
      if (isPictographic(joined.codePoint)) {
        at += m.length + joined.length;
        continue;
      }
    }
    break;
  }
  return at - pos;
}

std::size_t skinToneRunLengthAt(std::string_view text, std::size_t pos) {
  std::size_t at = pos;
  while (at < text.size()) {
    const Utf8Char c = utf8CharAt(text, at);
    if (!isSkinTone(c.codePoint)) break;
    at += c.length;
  }
  return at - pos;
}

bool isKnownEmojiTokenId(std::string_view id) { return EmojiCatalog::isKnownId(id); }

// The length includes both colons: for ":wave:" the scan stops at index 5 and the result is 6,
// provided the catalog knows "wave". An unknown id gives 0 and stays plain text.
std::size_t knownEmojiTokenLengthAt(std::string_view text, std::size_t pos) {
  // ":([a-z][a-z0-9-]*):"
  if (pos + 2 >= text.size() || text[pos] != ':' || text[pos + 1] < 'a' || text[pos + 1] > 'z') return 0;
  std::size_t e = pos + 2;
  while (e < text.size() && ((text[e] >= 'a' && text[e] <= 'z') || (text[e] >= '0' && text[e] <= '9') || text[e] == '-')) ++e;
  if (e >= text.size() || text[e] != ':') return 0;
  return isKnownEmojiTokenId(text.substr(pos + 1, e - pos - 1)) ? e + 1 - pos : 0;
}

namespace {

std::size_t whitespaceRunAt(std::string_view s, std::size_t pos) {
  std::size_t at = pos;
  while (at < s.size()) {
    const Utf8Char c = utf8CharAt(s, at);
    if (!isWhitespace(c.codePoint)) break;
    at += c.length;
  }
  return at - pos;
}

// Bytes of a composer placeholder character of a known id at `pos`, or 0.
std::size_t composerPlaceholderLengthAt(std::string_view s, std::size_t pos) {
  const std::size_t m = utf8CharAt(s, pos).length;
  return EmojiCatalog::isComposerPlaceholder(s.substr(pos, m)) ? m : 0;
}

}  // namespace

bool isEmojiOnlyMessage(const std::optional<std::string>& text) {
  if (!text) return false;
  const std::string t = trimmedText(*text);
  if (t.empty()) return false;
  if (EmojiCatalog::isAnimatedEmojiOnlyText(t)) return true;
  const std::size_t budget = 4 * t.size() + 64;
  std::size_t steps = 0;
  bool sawEmoji = false;
  for (std::size_t pos = 0; pos < t.size();) {
    if (++steps > budget) return false;
    std::size_t unit = whitespaceRunAt(t, pos);
    bool counts = false;
    // Each later test runs only while nothing has matched. Whitespace and loose skin tones are
    // passed over without setting `counts`, so a text made of these alone is not emoji-only.
    if (!unit) unit = skinToneRunLengthAt(t, pos);
    if (!unit && (unit = unicodeEmojiLengthAt(t, pos))) counts = true;
    if (!unit && (unit = knownEmojiTokenLengthAt(t, pos))) counts = true;
    if (!unit && (unit = composerPlaceholderLengthAt(t, pos))) counts = true;
    // Nothing matched, so this is ordinary text. Returning here also means every pass that goes on
    // moves at least one byte.
    if (unit < 1) return false;
    sawEmoji = sawEmoji || counts;
    pos += unit;
  }
  return sawEmoji;
}

std::vector<EmojiCell> emojiOnlyCellsForText(std::string_view text, std::string_view messageId) {
  std::vector<EmojiCell> cells;
  const std::string t = trimmedText(std::string(text));
  const std::size_t budget = 4 * t.size() + 64;
  std::size_t steps = 0;
  for (std::size_t pos = 0; pos < t.size() && ++steps <= budget;) {
    if (std::size_t ws = whitespaceRunAt(t, pos)) {
      pos += ws;
      continue;
    }
    if (std::size_t st = skinToneRunLengthAt(t, pos)) {
      pos += st;
      continue;
    }
    if (std::size_t e = unicodeEmojiLengthAt(t, pos)) {
      cells.push_back({.glyph = std::string(t.substr(pos, e))});
      pos += e;
      continue;
    }
    if (std::size_t k = knownEmojiTokenLengthAt(t, pos)) {
      // `k` covers both colons, so the id starts one byte in and is two bytes shorter.
      std::string id(t.substr(pos + 1, k - 2));
      // The byte position keeps keys distinct when one message repeats the same emoji.
      std::string key = "frameless-" + id + "-" + std::string(messageId) + "-" + std::to_string(pos);
      cells.push_back({.animated = true, .emojiId = std::move(id), .key = std::move(key)});
      pos += k;
      continue;
    }
    if (std::size_t p = composerPlaceholderLengthAt(t, pos)) {
      // Dereferenced directly, relying on the length function having just accepted this same slice
      // as a placeholder.
      std::string id = *EmojiCatalog::idFromComposerPlaceholder(t.substr(pos, p));
      std::string key = "frameless-" + id + "-" + std::string(messageId) + "-" + std::to_string(pos);
      cells.push_back({.animated = true, .emojiId = std::move(id), .key = std::move(key)});
      pos += p;
      continue;
    }
    // Text that starts with a word gives no cells; a word after an emoji leaves the cells before
    // it.
    break;
  }
  return cells;
}

}  // namespace vantrel
