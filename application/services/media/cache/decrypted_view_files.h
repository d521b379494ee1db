#pragma once
// The plaintext view files of encrypted media and their sealed copies. A cached blob named
// <name> gets the view "dec_<name>" in the E2E layer's private folder (emptied at start and
// sign-out) and, beside the blob in the cache folder, the sealed copy "dec_<name>.vnxvault":
// a 12-byte nonce, the AES-256-GCM ciphertext under the local sealing key, the 16-byte tag.
// The sealed copy lets a view come back after a restart without the media key. Files stream
// through a worker; a view only gets its final name once its tag verified.
#include <filesystem>
#include <optional>
#include <string>

#include "application/e2e/crypto/e2e_crypto.h"
#include "platform/async/task.h"

namespace vantrel::DecryptedViewFiles {

inline constexpr std::size_t kSealedMinBytes = 29;

std::filesystem::path viewPath(const std::string& name);
std::filesystem::path sealedPath(const std::filesystem::path& folder, const std::string& name);
// The plaintext view when it exists.
std::optional<std::filesystem::path> existingView(const std::string& name);
// Without a worker: the view exists, or a sealed copy long enough exists and the local sealer
// is ready. Never fails.
bool viewAvailable(const std::filesystem::path& folder, const std::string& name);
// The view, restored from the sealed copy when needed; none when neither helps. Never fails.
platform::Task<std::optional<std::filesystem::path>> openSealedDecryptedView(std::filesystem::path folder,
                                                                            std::string name);
// Decrypts the blob into the view, writes the sealed copy when the local sealer is ready, and
// removes a plaintext file of the view's name beside the blob.
platform::Task<std::filesystem::path> materializeDecryptedView(std::filesystem::path blob, e2ecrypto::Bytes key,
                                                               e2ecrypto::Bytes nonce);

// Worker steps, exposed for tests.
// Seals `plain` into `sealed` (temporary name, then renamed).
void sealFile(const std::filesystem::path& plain, const std::filesystem::path& sealed, const e2ecrypto::Bytes& key);
// Opens `sealed` into `view`; false for a missing, short or foreign file.
bool openSealedFile(const std::filesystem::path& sealed, const std::filesystem::path& view, const e2ecrypto::Bytes& key);

}  // namespace vantrel::DecryptedViewFiles
