#pragma once
// Whole-file media encryption: a fresh 32-byte key and 12-byte nonce per file, the blob is the
// AES-256-GCM ciphertext followed by its 16-byte tag (the nonce travels in `fileNonce`). Files
// stream through 1 MiB buffers on a worker, so a large video is never held in memory; a
// decryption writes under a temporary name and only a verified file gets its final name.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "application/e2e/crypto/e2e_crypto.h"
#include "application/models/chat/media_info.h"
#include "platform/async/task.h"

namespace vantrel::E2eMediaCrypto {

inline constexpr size_t kChunkBytes = size_t{1} << 20;

struct KeyMaterial {
  e2ecrypto::Bytes keyBytes;  // 32
  e2ecrypto::Bytes nonce;     // 12
};
struct EncryptedFile {
  std::filesystem::path file;  // in the private folder; the caller deletes it after the upload
  e2ecrypto::Bytes keyBytes;
  e2ecrypto::Bytes nonce;
};

KeyMaterial generateKeyMaterial();
e2ecrypto::Bytes encryptBytes(const e2ecrypto::Bytes& plain, const e2ecrypto::Bytes& key, const e2ecrypto::Bytes& nonce);
// Fails for a blob shorter than the tag and for a tag that does not verify.
e2ecrypto::Bytes decryptBytes(const e2ecrypto::Bytes& blob, const e2ecrypto::Bytes& key, const e2ecrypto::Bytes& nonce);

// What the file streaming has processed in this process: chunks and the largest one, so callers
// and tests can tell a file went through bounded buffers and never whole.
struct StreamCounters {
  std::uint64_t chunks = 0;
  std::size_t largestChunk = 0;
};
StreamCounters streamCounters();

// Streams `in` into a new exclusive file `out` (ciphertext then tag).
void encryptFile(const std::filesystem::path& in, const std::filesystem::path& out, const e2ecrypto::Bytes& key,
                 const e2ecrypto::Bytes& nonce);
// Streams blob `in` into `out`; nothing is left at `out` unless the tag verified.
void decryptFile(const std::filesystem::path& in, const std::filesystem::path& out, const e2ecrypto::Bytes& key,
                 const e2ecrypto::Bytes& nonce);

EncryptedFile encryptFileToTemp(const std::filesystem::path& path);
platform::Task<EncryptedFile> encryptFileToTempOffMain(std::filesystem::path path);
platform::Task<void> decryptFileOffMain(std::filesystem::path blob, std::filesystem::path out, e2ecrypto::Bytes key,
                                        e2ecrypto::Bytes nonce);

// {encryptedFile: true, fileKey, fileNonce} (standard base64).
nlohmann::json encryptionFields(const e2ecrypto::Bytes& key, const e2ecrypto::Bytes& nonce);
// The decoded `fileKey` / `fileNonce`, nothing when absent; a non-string or non-base64 value fails.
std::optional<e2ecrypto::Bytes> keyBytesFrom(const nlohmann::json& media);
std::optional<e2ecrypto::Bytes> nonceFrom(const nlohmann::json& media);
// Both of a descriptor's: StateError "E2E media keys missing or invalid" without either, so a blob
// nothing here can open is never fetched or handed on as if it were the plaintext file.
KeyMaterial requiredKeyMaterial(const MediaInfo& media);

// What a descriptor opens to, as a file-name part: the first 128 bits, in hex, of SHA-256 over its
// URL, key and nonce (each length-prefixed). Descriptors that share only a URL get different tags,
// so one never reaches a view another decrypted.
std::string plaintextTag(const std::string& url, const e2ecrypto::Bytes& key, const e2ecrypto::Bytes& nonce);

// Key fields, or a URL that ends in ".enc" (any case) or holds ".enc?".
bool needsE2eMediaFileDecrypt(const MediaInfo& media);
bool e2eHasCleartextThumbUrl(const MediaInfo& media);
MediaInfo e2eCleartextThumbMedia(const MediaInfo& media);

// The upload name that reveals nothing of the file: "image.enc", "image_hq.enc" or "file.enc".
std::string encryptedUploadName(bool image, bool hq);
inline constexpr const char* kEncryptedUploadMime = "application/octet-stream";

}  // namespace vantrel::E2eMediaCrypto
