#pragma once
// The album key of a link and the encrypted member blob: version 1, nonce length, nonce, tag
// length, tag, ciphertext (AES-256-GCM, no associated data).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/task.h"

namespace vantrel::GalleryAlbumCrypto {

using Bytes = std::vector<std::uint8_t>;

// A malformed key or blob (std::invalid_argument keeps the format/range distinction apart).
class FormatError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// base64url (padding optional) to the 32-byte key; FormatError "Album key must be 32 bytes" or
// a malformed-base64 FormatError.
Bytes keyFromUrl(const std::string& keyText);
// Decrypts one blob: FormatError "Unknown gallery blob" for another version, std::out_of_range
// for a blob cut short, FormatError for a tag that is not 16 bytes, and the cipher's
// authentication failure for a wrong key or damaged data.
Bytes openSync(const Bytes& blob, const Bytes& key);
// The same on a worker.
platform::Task<Bytes> open(Bytes blob, Bytes key);
// Builds a blob (tests and the development server's fixtures).
Bytes seal(const Bytes& plain, const Bytes& key, const Bytes& nonce);

}  // namespace vantrel::GalleryAlbumCrypto
