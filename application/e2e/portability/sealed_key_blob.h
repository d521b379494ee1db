#pragma once
// The sealed key blob of key portability: one version byte, a 16-byte salt, a 12-byte nonce, the
// AES-256-GCM ciphertext and its 16-byte tag. The key comes from a PIN or a recovery phrase by
// PBKDF2-HMAC-SHA256 (200,000 iterations, 32 bytes). Pure and blocking: callers run it on a worker.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "application/e2e/crypto/e2e_crypto.h"

namespace vantrel::keyportability {

inline constexpr int kPassphraseIterations = 200000;
inline constexpr size_t kSaltBytes = 16;
inline constexpr size_t kHeaderBytes = 1 + kSaltBytes + e2ecrypto::kNonceBytes;  // 29

// A blob that is not of the expected kind or length; the text is the reader's own.
class BlobFormatError : public std::runtime_error {
 public:
  explicit BlobFormatError(const std::string& message) : std::runtime_error(message) {}
};

e2ecrypto::Bytes pbkdf2HmacSha256(std::string_view password, const e2ecrypto::Bytes& salt, int iterations,
                                  size_t outputBytes);

// version || salt || nonce || AES-256-GCM(plain) || tag, with a fresh salt and nonce.
e2ecrypto::Bytes sealKeyBlob(uint8_t version, std::string_view password, const e2ecrypto::Bytes& plain);
// Splits a blob whose version and length the caller checked (at least the header and the tag)
// and opens it; a wrong password throws e2ecrypto::AuthenticationFailed.
e2ecrypto::Bytes openKeyBlob(std::string_view password, const e2ecrypto::Bytes& blob);

}  // namespace vantrel::keyportability
