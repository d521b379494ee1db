#pragma once
// UTF-8 checks and the one code point reader. Texts from peers and decryptions may be malformed:
// every reader here is strict and never reads past the end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// Strict: no overlong forms, surrogates or code points above U+10FFFF.
bool isValidUtf8(std::string_view bytes);
// Every malformed sequence becomes U+FFFD.
std::string decodeUtf8Lossy(std::string_view bytes);

struct Utf8Char {
  char32_t codePoint = 0;
  std::size_t length = 0;  // bytes
  bool operator==(const Utf8Char&) const = default;
};
// The code point that starts at byte `pos` (below text.size()). A byte that starts no well-formed
// sequence (a stray continuation byte, an overlong form, a surrogate, a sequence cut off by the
// end) reads as U+FFFD one byte long, so a walk never swallows the character after it.
Utf8Char utf8CharAt(std::string_view text, std::size_t pos);

}  // namespace vantrel
