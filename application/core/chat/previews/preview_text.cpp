#include "application/core/chat/previews/preview_text.h"

namespace vantrel {

namespace {

// Decodes the code point at s[i] and its length in bytes. A malformed byte counts as one
// character of its own (U+FFFD) so that nothing is ever read past the end.
char32_t decodeAt(std::string_view s, std::size_t i, std::size_t& len) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  len = 1;
  if (c < 0x80) return c;
  std::size_t need = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (need == 0 || i + need > s.size()) return 0xFFFD;
  char32_t cp = c & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < need; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  len = need;
  return cp;
}

}  // namespace

bool isPreviewSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

std::size_t leadingPreviewSpaceBytes(std::string_view s) {
  std::size_t i = 0, len = 0;
  while (i < s.size() && isPreviewSpace(decodeAt(s, i, len))) i += len;
  return i;
}

std::string previewTrim(std::string_view s) {
  std::size_t begin = s.size(), end = 0;
  for (std::size_t i = 0, len = 0; i < s.size(); i += len) {
    if (isPreviewSpace(decodeAt(s, i, len))) continue;
    if (begin == s.size()) begin = i;
    end = i + len;
  }
  return begin < end ? std::string(s.substr(begin, end - begin)) : std::string();
}

std::string collapsePreviewSpace(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool inRun = false;
  for (std::size_t i = 0, len = 0; i < s.size(); i += len) {
    if (isPreviewSpace(decodeAt(s, i, len))) {
      if (!inRun) out += ' ';
      inRun = true;
    } else {
      out.append(s.substr(i, len));
      inRun = false;
    }
  }
  return out;
}

std::string cutToUtf16Units(std::string_view s, std::size_t maxUnits) {
  std::size_t units = 0;
  for (std::size_t i = 0, len = 0; i < s.size(); i += len) {
    std::size_t w = decodeAt(s, i, len) >= 0x10000 ? 2 : 1;
    if (units + w > maxUnits) return std::string(s.substr(0, i));
    units += w;
  }
  return std::string(s);
}

std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool endsWithNoCase(std::string_view s, std::string_view asciiSuffix) {
  return s.size() >= asciiSuffix.size() && asciiLower(s.substr(s.size() - asciiSuffix.size())) == asciiSuffix;
}

}  // namespace vantrel
