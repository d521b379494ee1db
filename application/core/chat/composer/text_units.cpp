/*
 * Converts between UTF-8 and code points, and classifies and trims characters on the code-point
 * side. The UTF-8 trimming functions decode, cut at the ends by isChatWhitespace and encode again,
 * so their results carry toU32's replacement characters. Nothing here keeps state.
 */
#include "application/core/chat/composer/text_units.h"

#include <glib.h>

#include <algorithm>

namespace vantrel::composer_text {

std::u32string toU32(std::string_view utf8) {
  std::u32string out;
  const char* p = utf8.data();
  const char* end = p + utf8.size();
  out.reserve(utf8.size());
  while (p < end) {
    gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      out.push_back(U'\uFFFD');  // a stray byte stands for one replacement character
      // Only one byte is passed, so a cut-off sequence gives one mark per byte: E2 82 at the end
      // becomes two U+FFFD.
      ++p;
      continue;
    }
    out.push_back(static_cast<char32_t>(c));
    p = g_utf8_next_char(p);
  }
  return out;
}

std::string toUtf8(char32_t c) {
  char buf[8];
  const int n = g_unichar_to_utf8(static_cast<gunichar>(c), buf);
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string toUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) out += toUtf8(c);
  return out;
}

// The zero-width space U+200B is outside these ranges, so trimming keeps it.
bool isChatWhitespace(char32_t c) {
  if (c >= 0x09 && c <= 0x0D) return true;
  switch (c) {
    case 0x20: case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Combining marks do not count, while a fraction such as U+00BD does, as an other number.
bool isLetterOrDigit(char32_t c) {
  switch (g_unichar_type(static_cast<gunichar>(c))) {
    case G_UNICODE_LOWERCASE_LETTER: case G_UNICODE_MODIFIER_LETTER: case G_UNICODE_OTHER_LETTER:
    case G_UNICODE_TITLECASE_LETTER: case G_UNICODE_UPPERCASE_LETTER: case G_UNICODE_DECIMAL_NUMBER:
    case G_UNICODE_LETTER_NUMBER: case G_UNICODE_OTHER_NUMBER:
      return true;
    default:
      return false;
  }
}

std::u32string trimmed(std::u32string_view text) {
  std::size_t a = 0, b = text.size();
  while (a < b && isChatWhitespace(text[a])) ++a;
  while (b > a && isChatWhitespace(text[b - 1])) --b;
  return std::u32string(text.substr(a, b - a));
}

std::string trimmed(std::string_view utf8) { return toUtf8(trimmed(toU32(utf8))); }

std::string trimmedRight(std::string_view utf8) {
  auto t = toU32(utf8);
  while (!t.empty() && isChatWhitespace(t.back())) t.pop_back();
  return toUtf8(t);
}

}  // namespace vantrel::composer_text
