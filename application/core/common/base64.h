#pragma once
// Base64 in both alphabets, for everything that stores or sends bytes as text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Standard alphabet, padded.
std::string base64Encode(const uint8_t* data, size_t size);
// URL-safe alphabet, padded.
std::string base64UrlEncode(const uint8_t* data, size_t size);

enum class Base64Error { padding, length, character };

// Accepts the standard and the URL-safe alphabet, padded or not. A text with more than two '=',
// padding on a length that is not a multiple of four, a length that leaves one stray character,
// or any other character is refused; `error` then says which.
std::optional<std::vector<uint8_t>> base64Decode(std::string_view text, Base64Error* error = nullptr);

}  // namespace vantrel
