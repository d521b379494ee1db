#pragma once
// Reading the start of a text attachment without trusting it: at most a fixed number of bytes,
// content that looks binary refused, the rest decoded as UTF-8 with bad bytes replaced.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

struct SafeTextLoadResult {
  std::string text;            // empty when binary, empty or failed
  bool truncated = false;      // fewer bytes were read than the file holds
  bool binary = false;         // refused as binary
  std::optional<std::string> error;  // why the file could not be read
  bool operator==(const SafeTextLoadResult&) const = default;
};

inline constexpr std::size_t kSafeTextMaxBytes = 2 * 1024 * 1024;
inline constexpr std::size_t kSafeTextSampleBytes = 8192;

// A zero byte in the first 8192 bytes, or more than 30 % control bytes there (other than tab,
// line feed and carriage return).
bool looksBinary(std::string_view bytes);
// Zero bytes past the sample are dropped; the rest is UTF-8 with U+FFFD for malformed sequences.
SafeTextLoadResult decodeSafeTextBytes(std::string bytes, bool truncated);
// The first `limit` bytes (clamped to 1..2 MiB) of the file, decoded. Blocking: run it on a worker.
SafeTextLoadResult readSafeTextPreview(const std::string& path, std::size_t limit);

}  // namespace vantrel
