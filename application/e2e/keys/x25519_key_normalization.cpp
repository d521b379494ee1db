/*
 * Brings public keys to one form, so that equal keys compare equal as text; the base64 functions
 * build on the byte function.
 */
#include "application/e2e/keys/x25519_key_normalization.h"

#include <stdexcept>

namespace vantrel {

using e2ecrypto::Bytes;

Bytes normalizeX25519PublicKeyBytes(const Bytes& key) {
  if (key.size() == 32) return key;
  // The first byte decides: 33 bytes starting with anything but 0x05 are refused.
  if (key.size() == 33 && key[0] == 0x05) return Bytes(key.begin() + 1, key.end());
  throw std::invalid_argument("X25519 public key must be 32 bytes (got " + std::to_string(key.size()) + ")");
}

std::string normalizeX25519PublicKeyB64(const std::string& b64) {
  return e2ecrypto::base64Encode(normalizeX25519PublicKeyBytes(e2ecrypto::base64Decode(b64)));
}

std::optional<std::string> normalizeX25519PublicKeyB64OrNone(const std::optional<std::string>& b64) {
  if (!b64 || b64->empty()) return std::nullopt;
  // Decoding and length errors both become none here.
  try {
    return normalizeX25519PublicKeyB64(*b64);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace vantrel
