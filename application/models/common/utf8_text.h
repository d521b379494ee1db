#pragma once
// UTF-8 checks for bytes that come out of a decryption.
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// Strict: no overlong forms, surrogates or code points above U+10FFFF.
bool isValidUtf8(std::string_view bytes);
// Every malformed sequence becomes U+FFFD.
std::string decodeUtf8Lossy(std::string_view bytes);

}  // namespace vantrel
