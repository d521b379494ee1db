/*
 * Seals and opens key blobs under a password: both directions derive the AES key by the same
 * PBKDF2 call, so changing the iteration count or a length leaves existing blobs unopenable.
 */
#include "application/e2e/portability/sealed_key_blob.h"

#include <openssl/evp.h>

namespace vantrel::keyportability {

using e2ecrypto::Bytes;

Bytes pbkdf2HmacSha256(std::string_view password, const Bytes& salt, int iterations, size_t outputBytes) {
  Bytes out(outputBytes);
  // The size of out decides how many key bytes are derived.
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                        iterations, EVP_sha256(), static_cast<int>(out.size()), out.data()) != 1)
    throw std::runtime_error("PBKDF2 failed");
  return out;
}

Bytes sealKeyBlob(uint8_t version, std::string_view password, const Bytes& plain) {
  const Bytes salt = e2ecrypto::randomBytes(kSaltBytes);
  const Bytes nonce = e2ecrypto::randomBytes(e2ecrypto::kNonceBytes);
  const Bytes key = pbkdf2HmacSha256(password, salt, kPassphraseIterations, e2ecrypto::kKeyBytes);
  const Bytes sealed = e2ecrypto::aesGcmSeal(key, nonce, plain);
  Bytes out;
  // For a 32-byte plain: 29 + 32 + 16 (tag) = 77 bytes, reserved once.
  out.reserve(kHeaderBytes + sealed.size());
  out.push_back(version);
  out.insert(out.end(), salt.begin(), salt.end());
  out.insert(out.end(), nonce.begin(), nonce.end());
  out.insert(out.end(), sealed.begin(), sealed.end());
  return out;
}

Bytes openKeyBlob(std::string_view password, const Bytes& blob) {
  // Salt is bytes 1 to 16, nonce 17 to 28, ciphertext and tag from 29; a shorter blob would put
  // these iterators past its end.
  const Bytes salt(blob.begin() + 1, blob.begin() + 1 + kSaltBytes);
  const Bytes nonce(blob.begin() + 1 + kSaltBytes, blob.begin() + kHeaderBytes);
  const Bytes key = pbkdf2HmacSha256(password, salt, kPassphraseIterations, e2ecrypto::kKeyBytes);
  return e2ecrypto::aesGcmOpen(key, nonce, blob.data() + kHeaderBytes, blob.size() - kHeaderBytes);
}

}  // namespace vantrel::keyportability
