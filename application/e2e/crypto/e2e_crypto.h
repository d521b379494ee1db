#pragma once
// The primitives of end-to-end encryption on OpenSSL 3: X25519 (RFC 7748) with raw 32-byte keys,
// AES-256-GCM with a 12-byte nonce and a 16-byte tag, SHA-256/512, the OS random source and
// base64. Every function is pure and safe from any thread.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::e2ecrypto {

using Bytes = std::vector<uint8_t>;

inline constexpr size_t kKeyBytes = 32;
inline constexpr size_t kNonceBytes = 12;
inline constexpr size_t kTagBytes = 16;

// A GCM tag that does not verify (wrong key, nonce, or altered bytes). The text names the
// failure the way the message-decrypt classifier expects it.
class AuthenticationFailed : public std::runtime_error {
 public:
  AuthenticationFailed() : std::runtime_error("AES-GCM authentication failed: wrong message authentication code") {}
};

// A text that is not base64; the text is the decoder's.
class FormatError : public std::runtime_error {
 public:
  explicit FormatError(const std::string& message) : std::runtime_error("FormatException: " + message) {}
};

// `count` bytes from the operating system's secure random source.
Bytes randomBytes(size_t count);

// Standard alphabet with padding.
std::string base64Encode(const uint8_t* data, size_t size);
inline std::string base64Encode(const Bytes& b) { return base64Encode(b.data(), b.size()); }
// URL-safe alphabet with padding.
std::string base64UrlEncode(const Bytes& b);
// Accepts the standard and the URL-safe alphabet, padded or not; FormatError otherwise.
Bytes base64Decode(std::string_view text);

// Lower-case hexadecimal, two digits per byte.
std::string hexEncode(const Bytes& b);

Bytes sha256(const uint8_t* data, size_t size);
inline Bytes sha256(const Bytes& b) { return sha256(b.data(), b.size()); }
Bytes sha512(const uint8_t* data, size_t size);
inline Bytes sha512(const Bytes& b) { return sha512(b.data(), b.size()); }

struct X25519KeyPair {
  Bytes privateKey;  // the 32-byte seed
  Bytes publicKey;   // 32 bytes
};
X25519KeyPair x25519Generate();
// The pair of a 32-byte seed (std::invalid_argument for another length).
X25519KeyPair x25519FromSeed(const Bytes& seed);
// The raw shared secret X25519(privateKey, peerPublic); both 32 bytes. Fails for a peer key of
// small order (an all-zero result).
Bytes x25519SharedSecret(const Bytes& privateKey, const Bytes& peerPublic);

// Ciphertext followed by the 16-byte tag; no associated data unless given.
Bytes aesGcmSeal(const Bytes& key, const Bytes& nonce, const uint8_t* plain, size_t size,
                 const Bytes& aad = {});
inline Bytes aesGcmSeal(const Bytes& key, const Bytes& nonce, const Bytes& plain) {
  return aesGcmSeal(key, nonce, plain.data(), plain.size());
}
// Opens ciphertext || tag. The key must be 32 bytes and the nonce exactly 12 (invalid_argument);
// a sealed text shorter than the tag is invalid_argument; a tag that does not verify throws
// AuthenticationFailed.
Bytes aesGcmOpen(const Bytes& key, const Bytes& nonce, const uint8_t* sealed, size_t size, const Bytes& aad = {});
inline Bytes aesGcmOpen(const Bytes& key, const Bytes& nonce, const Bytes& sealed) {
  return aesGcmOpen(key, nonce, sealed.data(), sealed.size());
}
// The same with the tag given apart; a tag of any length other than 16 is refused.
Bytes aesGcmOpenDetached(const Bytes& key, const Bytes& nonce, const Bytes& cipher, const Bytes& tag,
                         const Bytes& aad = {});

// Streaming AES-256-GCM: the caller feeds chunks of any size; no associated data unless given.
class AesGcmStream {
 public:
  enum class Mode { encrypt, decrypt };
  AesGcmStream(Mode mode, const Bytes& key, const Bytes& nonce, const Bytes& aad = {});
  ~AesGcmStream();
  AesGcmStream(const AesGcmStream&) = delete;
  AesGcmStream& operator=(const AesGcmStream&) = delete;

  // Writes `size` output bytes to `out` (the same length as the input).
  void update(const uint8_t* in, size_t size, uint8_t* out);
  // Encrypt: the 16-byte tag.
  Bytes finishEncrypt();
  // Decrypt: verifies the tag (AuthenticationFailed when it does not).
  void finishDecrypt(const Bytes& tag);

 private:
  void* ctx_;
  Mode mode_;
};

// Frees OpenSSL's per-thread state (its error queue) of the calling thread; worker jobs call it
// on their way out, as the pool's threads outlive every job.
void releaseThreadState();
// Calls releaseThreadState when it goes out of scope.
struct ThreadStateGuard {
  ThreadStateGuard() = default;
  ThreadStateGuard(const ThreadStateGuard&) = delete;
  ThreadStateGuard& operator=(const ThreadStateGuard&) = delete;
  ~ThreadStateGuard() { releaseThreadState(); }
};

// Constant-time equality of two byte strings of the same length.
bool constantTimeEquals(const Bytes& a, const Bytes& b);

}  // namespace vantrel::e2ecrypto
