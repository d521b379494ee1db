/*
 * Checks, reads and repairs UTF-8, with one helper deciding for all three functions what is well
 * formed.
 */
#include "application/models/common/utf8_text.h"

namespace vantrel {

namespace {

// Length of the well-formed sequence at `i`, or 0.
size_t sequenceAt(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t c = b(i);
  if (c < 0x80) return 1;
  size_t n;
  // Only the second byte has narrower limits: they refuse overlong forms (E0, F0), surrogates (ED)
  // and values above U+10FFFF (F4).
  uint8_t lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // Must come before the reads below, which would otherwise pass the end.
  if (i + n > s.size()) return 0;
  if (b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
  return n;
}

}  // namespace

bool isValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = sequenceAt(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

Utf8Char utf8CharAt(std::string_view s, size_t pos) {
  const size_t n = pos < s.size() ? sequenceAt(s, pos) : 0;
  if (n == 0) return {U'\uFFFD', 1};
  const auto b = [&](size_t k) { return static_cast<uint8_t>(s[pos + k]); };
  // The mask keeps the lead byte's payload: for E2 82 AC it is 0x0F, leaving 2, and the loop makes
  // 0x82, then 0x20AC.
  char32_t cp = n == 1 ? b(0) : b(0) & (0xFF >> (n + 1));
  for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (b(k) & 0x3F);
  return {cp, n};
}

std::string decodeUtf8Lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t n = sequenceAt(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Moves one byte only, so a cut-off E2 82 gives two replacement characters.
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace vantrel
