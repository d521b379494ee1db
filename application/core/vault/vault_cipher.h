#pragma once
// The personal vault's byte formats, as every device of the account reads them: AES-256-GCM with
// 12-byte nonces, 16-byte tags and no associated data; the single-shot payload (nonce, ciphertext,
// tag) and the chunked "PVL2" file (magic, segment size, then length-prefixed sealed segments whose
// nonces count up from a base nonce). Plain functions that block: callers run them on a worker.
// The chunked forms stream through files and hold at most one segment in memory.
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "application/core/errors/app_errors.h"

namespace vantrel {

inline constexpr std::size_t kVaultKeyBytes = 32;
inline constexpr std::size_t kVaultNonceBytes = 12;
inline constexpr std::size_t kVaultTagBytes = 16;
inline constexpr std::uint32_t kPvl2SegmentBytes = 4u * 1024 * 1024;
inline constexpr int kVaultPinIterations = 200000;

// A tag that does not match: wrong key, wrong nonce or damaged data.
class VaultAuthError : public std::runtime_error {
 public:
  VaultAuthError() : std::runtime_error("Vault decryption failed: authentication tag mismatch") {}
};

// A vault file that cannot be what was stored: cut short, or its framing broken.
class VaultFileDamaged : public StateError {
 public:
  using StateError::StateError;
};

// Whether a failure to open a vault file lies in the file itself (damaged, or a tag that does not
// match) rather than in fetching it.
bool isVaultFileDamage(const std::exception& e);

std::string vaultRandomBytes(std::size_t n);
// PBKDF2-HMAC-SHA256, 32 bytes.
std::string vaultPbkdf2(std::string_view pin, std::string_view salt, int iterations = kVaultPinIterations);
// Ciphertext followed by the tag.
std::string vaultSeal(std::string_view key, std::string_view nonce, std::string_view plain);
std::string vaultOpen(std::string_view key, std::string_view nonce, std::string_view sealedWithTag);

// The nonce of segment `index`: bytes 8..11 of the base read big-endian, plus index, mod 2^32.
std::array<std::uint8_t, kVaultNonceBytes> pvl2SegmentNonce(std::string_view baseNonce, std::uint32_t index);
bool payloadIsPvl2(std::string_view bytes);

// Nonce, ciphertext, tag.
std::string vaultEncryptSingleShot(std::string_view plain, std::string_view key);
// A single-shot payload, or (with the item nonce) a whole chunked file held in memory, which is
// opened through a scratch folder "pvl2_dec_*" in the temporary folder that is always removed.
std::string vaultDecryptBytes(std::string_view payload, std::string_view key,
                              const std::optional<std::string>& itemNonce);

struct Pvl2EncryptResult {
  std::string blobNonce;  // standard base64 of the base nonce
  std::string path;
};
// Writes `source` as a chunked file at `output` (replaced; parents created). A failure leaves no
// output behind. `baseNonce` is for tests; empty draws a fresh one.
Pvl2EncryptResult vaultEncryptFileSync(const std::string& source, const std::string& output, std::string_view key,
                                       std::string baseNonce = {});
// The chunked reader: a failure leaves the partial output for the caller to remove.
void vaultDecryptPvl2Sync(const std::string& input, const std::string& output, std::string_view key,
                          const std::optional<std::string>& itemNonce);
// Either form by its first bytes: "PVL2" through the chunked reader, else a single-shot payload.
void vaultDecryptFileSync(const std::optional<std::string>& itemNonce, const std::string& output,
                          const std::string& input, std::string_view key);

// Exactly `count` bytes from the descriptor's position ("Short file read: ..." otherwise).
std::string vaultReadExactBytes(int fd, std::size_t count);

}  // namespace vantrel
