#pragma once
// The journal's cipher: AES-256-GCM with a 12-byte random nonce, a 16-byte tag and no associated
// data, HMAC-SHA256 for the key derivations, and the secure random source. Safe on any thread.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantrel {

using JournalBytes = std::vector<uint8_t>;

// The key does not open the data (wrong key or altered data): expected while devices converge,
// so callers tell it apart from every other failure.
class JournalAuthFailure : public std::runtime_error {
 public:
  JournalAuthFailure() : std::runtime_error("journal data does not open with this key") {}
};

namespace journal_cipher {

inline constexpr size_t kKeyBytes = 32;
inline constexpr size_t kNonceBytes = 12;
inline constexpr size_t kTagBytes = 16;

JournalBytes randomBytes(size_t count);
JournalBytes hmacSha256(const JournalBytes& key, const std::string& message);
// Ciphertext followed by the tag.
JournalBytes seal(const JournalBytes& key, const JournalBytes& nonce, const uint8_t* plain, size_t size);
// `sealed` is ciphertext then tag; throws JournalAuthFailure when it does not open.
JournalBytes open(const JournalBytes& key, const JournalBytes& nonce, const uint8_t* sealed, size_t size);

// Files in the sealed-file form (nonce, ciphertext, tag), streamed in chunks so a large
// attachment never sits in memory whole. openFile writes `dest` only when the tag matched
// (JournalAuthFailure otherwise); both throw std::runtime_error on I/O failures.
void sealFile(const JournalBytes& key, const std::string& source, const std::string& dest);
void openFile(const JournalBytes& key, const std::string& source, const std::string& dest);
// The sealed-file form of bytes in memory, opened into a file (same rules as openFile).
void openBytesToFile(const JournalBytes& key, const JournalBytes& sealed, const std::string& dest);

bool keysEqual(const JournalBytes& a, const JournalBytes& b);

}  // namespace journal_cipher
}  // namespace vantrel
