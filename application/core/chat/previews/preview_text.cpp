/*
 * Trims, collapses and cuts UTF-8 text for the previews. The loops advance by the length
 * `utf8CharAt` reports, so a cut falls between characters, not inside one.
 */
#include "application/core/chat/previews/preview_text.h"

#include "application/core/common/text_trim.h"
#include "application/models/common/utf8_text.h"

namespace vantrel {

// The zero-width space U+200B is not included, as the range ends at U+200A.
bool isPreviewSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

std::size_t leadingPreviewSpaceBytes(std::string_view s) {
  std::size_t i = 0;
  for (Utf8Char c; i < s.size() && isPreviewSpace((c = utf8CharAt(s, i)).codePoint);) i += c.length;
  return i;
}

std::string previewTrim(std::string_view s) {
  // `begin` at the size means no visible character yet; for blank text `end` stays 0 and the
  // result is empty. " a b " ends with 1 and 4, giving "a b".
  std::size_t begin = s.size(), end = 0;
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Char c = utf8CharAt(s, i);
    i += c.length;
    if (isPreviewSpace(c.codePoint)) continue;
    if (begin == s.size()) begin = i - c.length;
    end = i;
  }
  return begin < end ? std::string(s.substr(begin, end - begin)) : std::string();
}

std::string collapsePreviewSpace(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool inRun = false;
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Char c = utf8CharAt(s, i);
    if (isPreviewSpace(c.codePoint)) {
      // A run at either end also leaves one space, so callers that want none must trim as well.
      if (!inRun) out += ' ';
      inRun = true;
    } else {
      out.append(s.substr(i, c.length));
      inRun = false;
    }
    i += c.length;
  }
  return out;
}

std::string cutToUtf16Units(std::string_view s, std::size_t maxUnits) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Char c = utf8CharAt(s, i);
    // Characters from U+10000 up take a surrogate pair in UTF-16. With a limit of 3, "ab" plus an
    // emoji would need 4 units, so "ab" is returned.
    const std::size_t w = c.codePoint >= 0x10000 ? 2 : 1;
    if (units + w > maxUnits) return std::string(s.substr(0, i));
    units += w;
    i += c.length;
  }
  return std::string(s);
}

bool endsWithNoCase(std::string_view s, std::string_view asciiSuffix) {
  // Only the text is lowered, so the suffix must be passed in lower case.
  return s.size() >= asciiSuffix.size() && asciiLowered(s.substr(s.size() - asciiSuffix.size())) == asciiSuffix;
}

}  // namespace vantrel
