#pragma once
// The 77-byte key-transfer blob that carries the identity seed to another device of the account,
// sealed with a six-digit PIN: 0x01 || salt(16) || nonce(12) || ciphertext(32) || tag(16).
// The key derivation runs on a worker, so the interface keeps moving while a PIN is tried.
#include <string>

#include "application/e2e/crypto/e2e_crypto.h"
#include "platform/async/task.h"

namespace vantrel {

class KeyTransfer {
 public:
  static constexpr uint8_t kVersion = 0x01;
  static constexpr size_t kBlobBytes = 77;

  // std::invalid_argument "Identity seed must be 32 bytes" for a seed of another length.
  static platform::Task<e2ecrypto::Bytes> seal(e2ecrypto::Bytes seed, std::string pin);
  // keyportability::BlobFormatError "Unsupported transfer code version" (empty, or another
  // version byte) before "Transfer code is truncated" (under 77 bytes); a wrong PIN or a damaged
  // blob throws e2ecrypto::AuthenticationFailed. The plaintext's length is not checked here.
  static platform::Task<e2ecrypto::Bytes> open(e2ecrypto::Bytes blob, std::string pin);

  // The same, blocking (the worker bodies).
  static e2ecrypto::Bytes sealNow(const e2ecrypto::Bytes& seed, const std::string& pin);
  static e2ecrypto::Bytes openNow(const e2ecrypto::Bytes& blob, const std::string& pin);

  // Six independent uniform digits from the secure random source, leading zeros kept.
  static std::string drawPin();
};

}  // namespace vantrel
