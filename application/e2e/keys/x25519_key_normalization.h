#pragma once
// X25519 public keys are compared only in their normalised form: 32 bytes in standard base64.
#include <optional>
#include <string>

#include "application/e2e/crypto/e2e_crypto.h"

namespace vantrel {

// A 32-byte key is copied; a 33-byte key starting with 0x05 loses that byte; anything else is
// std::invalid_argument "X25519 public key must be 32 bytes (got N)".
e2ecrypto::Bytes normalizeX25519PublicKeyBytes(const e2ecrypto::Bytes& key);
// Decodes standard or URL-safe base64, normalises, and encodes with the standard alphabet.
std::string normalizeX25519PublicKeyB64(const std::string& b64);
// The same, with none for an absent, empty or malformed key.
std::optional<std::string> normalizeX25519PublicKeyB64OrNone(const std::optional<std::string>& b64);

}  // namespace vantrel
