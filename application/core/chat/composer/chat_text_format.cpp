/*
 * Reads and writes the marker format on UTF-32 text, so an index counts characters and not bytes.
 * Reading goes through parseRange, which pairs an opening marker with its nearest valid closer and
 * calls itself for the inside; the markup and the formatting test are both built on its segments.
 * Writing first settles the selection, then takes a marker pair off it or puts one around it.
 */
#include "application/core/chat/composer/chat_text_format.h"

#include <glib.h>

#include <algorithm>
#include <optional>

#include "application/core/chat/composer/text_units.h"
#include "application/core/common/app_fonts.h"

namespace vantrel {

using composer_text::isChatWhitespace;
using composer_text::isLetterOrDigit;
using composer_text::toU32;
using composer_text::toUtf8;

namespace {

// One bit per style, so nested styles add up in a single int: italic inside bold is 1 | 2 = 3.
constexpr int kBold = 1, kItalic = 2, kStrike = 4, kMono = 8;

int markerBit(char32_t c) {
  switch (c) {
    case U'*': return kBold;
    case U'_': return kItalic;
    case U'~': return kStrike;
    case U'`': return kMono;
    default: return 0;
  }
}

FormattedSegment segmentOf(std::u32string_view chars, int flags) {
  return FormattedSegment{toUtf8(chars), (flags & kBold) != 0, (flags & kItalic) != 0, (flags & kStrike) != 0,
                          (flags & kMono) != 0};
}

// A marker opens only before a character that is neither whitespace nor the same marker, and not
// right after a letter or digit. So the stars in "2 * 3" and the underscores in "snake_case_name"
// stay plain text.
bool canOpen(std::u32string_view t, std::size_t i, std::size_t end) {
  if (i + 1 >= end) return false;
  if (isChatWhitespace(t[i + 1]) || t[i + 1] == t[i]) return false;
  return i == 0 || !isLetterOrDigit(t[i - 1]);
}

bool canClose(std::u32string_view t, std::size_t j) {
  if (j < 1 || isChatWhitespace(t[j - 1])) return false;
  // The look ahead uses the whole text, not the current range, so an inner closer sees the outer
  // marker that follows it.
  return j + 1 >= t.size() || !isLetterOrDigit(t[j + 1]);
}

// Plain characters gather in buffer until a styled run starts. "a *b _c_* d" gives "a ", bold "b
// ", bold italic "c" and " d". A marker that finds no partner, or whose style is already on, drops
// through to the buffer as an ordinary character.
void parseRange(std::u32string_view t, std::size_t start, std::size_t end, int flags, std::vector<FormattedSegment>& out) {
  std::u32string buffer;
  auto flush = [&] {
    if (!buffer.empty()) out.push_back(segmentOf(buffer, flags));
    buffer.clear();
  };
  std::size_t i = start;
  while (i < end) {
    const char32_t ch = t[i];
    const int bit = markerBit(ch);
    if (bit != 0 && (flags & bit) == 0 && canOpen(t, i, end)) {
      std::optional<std::size_t> partner;
      // Starting two places on leaves at least one character between the markers.
      for (std::size_t j = i + 2; j < end; ++j)
        if (t[j] == ch && canClose(t, j)) {
          partner = j;
          break;
        }
      if (partner) {
        // The text before the run must go out first, or the segments would lose their order.
        flush();
        // Monospace content is taken literally and not parsed further: "`*a*`" is one segment that
        // keeps its stars.
        if (bit == kMono)
          out.push_back(segmentOf(t.substr(i + 1, *partner - i - 1), flags | kMono));
        else
          parseRange(t, i + 1, *partner, flags | bit, out);
        i = *partner + 1;
        continue;
      }
    }
    buffer.push_back(ch);
    ++i;
  }
  flush();
}

bool isWordBoundary(char32_t c) { return c == U' ' || c == U'\n' || c == U'\t'; }

struct Unwrapped {
  std::u32string text;
  int start;
  int end;
};

std::optional<Unwrapped> unwrapRange(std::u32string_view t, int start, int end, char32_t m) {
  const int len = static_cast<int>(t.size());
  // Markers just outside the selection: "*hi*" with 1 to 3 selected becomes "hi" with 0 to 2
  // selected.
  if (start >= 1 && end + 1 <= len && t[start - 1] == m && t[end] == m) {
    std::u32string inner(t.substr(start, end - start));
    std::u32string next = std::u32string(t.substr(0, start - 1)) + inner + std::u32string(t.substr(end + 1));
    return Unwrapped{next, start - 1, start - 1 + static_cast<int>(inner.size())};
  }
  // Markers inside the selection: "*hi*" selected as a whole gives the same result. More than two
  // characters are needed, so a bare pair does not count as wrapped text.
  if (end - start > 2 && t[start] == m && t[end - 1] == m) {
    std::u32string inner(t.substr(start + 1, end - start - 2));
    std::u32string next = std::u32string(t.substr(0, start)) + inner + std::u32string(t.substr(end));
    return Unwrapped{next, start, start + static_cast<int>(inner.size())};
  }
  return std::nullopt;
}

}  // namespace

char32_t chatFormatMarker(ChatFormatKind kind) {
  switch (kind) {
    case ChatFormatKind::bold: return U'*';
    case ChatFormatKind::italic: return U'_';
    case ChatFormatKind::strike: return U'~';
    case ChatFormatKind::mono: return U'`';
  }
  return U'*';
}

std::vector<FormattedSegment> parseChatFormatting(std::string_view text) {
  std::vector<FormattedSegment> out;
  if (text.empty()) return out;
  const auto t = toU32(text);
  parseRange(t, 0, t.size(), 0, out);
  return out;
}

bool textHasChatFormatting(std::string_view text) {
  if (g_utf8_strlen(text.data(), static_cast<gssize>(text.size())) < 2) return false;
  if (text.find_first_of("*_~`") == std::string_view::npos) return false;
  for (const auto& s : parseChatFormatting(text))
    if (s.anyFlag()) return true;
  return false;
}

std::string formattedChatMarkup(std::string_view text) {
  std::string out;
  for (const auto& s : parseChatFormatting(text)) {
    gchar* escaped = g_markup_escape_text(s.text.c_str(), static_cast<gssize>(s.text.size()));
    std::string open, close;
    // Closing tags are put in front of the earlier ones, so they close in reverse order: "<b><i>"
    // ends with "</i></b>".
    if (s.bold) open += "<b>", close = "</b>" + close;
    if (s.italic) open += "<i>", close = "</i>" + close;
    if (s.strike) open += "<s>", close = "</s>" + close;
    if (s.mono) open += kAppMonospaceMarkupOpen, close = kAppMonospaceMarkupClose + close;
    out += open + escaped + close;
    g_free(escaped);
  }
  return out;
}

bool isWrappedWith(std::u32string_view t, int start, int end, char32_t m) {
  const int len = static_cast<int>(t.size());
  if (start >= end) return false;
  if (start >= 1 && end + 1 <= len && t[start - 1] == m && t[end] == m) return true;
  return end - start > 2 && t[start] == m && t[end - 1] == m;
}

// The caret has to touch a letter or digit, but the word then runs to the next space, tab or line
// break. In "don't" the apostrophe therefore belongs to the word, and caret 2 gives 0 to 5. An
// empty range means no word.
std::pair<int, int> wordRangeAtCursor(std::u32string_view t, int cursor) {
  const int len = static_cast<int>(t.size());
  if (len == 0) return {0, 0};
  cursor = std::clamp(cursor, 0, len);
  const bool before = cursor >= 1 && isLetterOrDigit(t[cursor - 1]);
  const bool after = cursor < len && isLetterOrDigit(t[cursor]);
  if (!before && !after) return {cursor, cursor};
  int start = cursor;
  if (before)
    while (start > 0 && !isWordBoundary(t[start - 1])) --start;
  int end = cursor;
  while (end < len && !isWordBoundary(t[end])) ++end;
  return {start, end};
}

ComposerTextValue applyChatFormatToComposer(const ComposerTextValue& value, ChatFormatKind kind) {
  const char32_t m = chatFormatMarker(kind);
  std::u32string t = toU32(value.text);
  const int len = static_cast<int>(t.size());
  int start = value.base, end = value.extent;
  // Without a valid selection the format applies at the end of the text.
  if (start < 0 || end < 0) start = end = len;
  start = std::clamp(start, 0, len);
  end = std::clamp(end, 0, len);
  // A selection made backwards has its base after its extent.
  if (start > end) std::swap(start, end);
  if (start == end) {
    auto [ws, we] = wordRangeAtCursor(t, start);
    if (ws == we) {
      t.insert(static_cast<std::size_t>(start), std::u32string{m, m});
      return {toUtf8(t), start + 1, start + 1};
    }
    start = ws;
    end = we;
  }
  if (isWrappedWith(t, start, end, m)) {
    if (auto u = unwrapRange(t, start, end, m)) return {toUtf8(u->text), u->start, u->end};
  }
  std::u32string next = t.substr(0, start) + m + t.substr(start, end - start) + m + t.substr(end);
  // The caret lands before the closing marker: "hi" selected in full becomes "*hi*" with the caret
  // at 3.
  const int caret = start + 1 + (end - start);
  return {toUtf8(next), caret, caret};
}

}  // namespace vantrel
