/*
 * Turns the head of a file into displayable text in two steps: a bounded read, then a binary check
 * and UTF-8 repair of the bytes that were read. A failed open or read comes back in the result's
 * error field, and an empty file gives a result with all defaults.
 */
#include "application/core/media/safe_text_file.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vantrel {

bool looksBinary(std::string_view bytes) {
  const std::string_view sample = bytes.substr(0, std::min(bytes.size(), kSafeTextSampleBytes));
  if (sample.empty()) return false;
  std::size_t control = 0;
  for (const char ch : sample) {
    // Where char is signed, bytes from 0x80 up would be negative and count as control bytes
    // without this cast.
    const auto b = static_cast<unsigned char>(ch);
    if (b == 0) return true;
    if (b < 0x20 && b != 0x09 && b != 0x0A && b != 0x0D) ++control;
  }
  // Exactly 30 % is still text: control / size > 0.3 without floating point.
  return control * 10 > sample.size() * 3;
}

SafeTextLoadResult decodeSafeTextBytes(std::string bytes, bool truncated) {
  SafeTextLoadResult out;
  if (bytes.empty()) return out;
  if (looksBinary(bytes)) {
    out.binary = true;
    return out;
  }
  if (bytes.find('\0') != std::string::npos) std::erase(bytes, '\0');
  gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
  out.text = valid;
  g_free(valid);
  out.truncated = truncated;
  return out;
}

SafeTextLoadResult readSafeTextPreview(const std::string& path, std::size_t limit) {
  limit = std::clamp<std::size_t>(limit, 1, kSafeTextMaxBytes);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  auto failed = [](int code) {
    SafeTextLoadResult r;
    r.error = std::strerror(code ? code : EIO);
    return r;
  };
  if (!f) return failed(errno);
  // One byte more than the limit tells a cut file from one of exactly that length.
  std::string bytes(limit + 1, '\0');
  const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
  const bool error = std::ferror(f) != 0;
  // Saved before fclose, which may overwrite errno.
  const int code = errno;
  std::fclose(f);
  if (error) return failed(code);
  const bool truncated = n > limit;
  bytes.resize(std::min(n, limit));
  return decodeSafeTextBytes(std::move(bytes), truncated);
}

}  // namespace vantrel
