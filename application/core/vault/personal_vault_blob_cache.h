#pragma once
// Decrypted local copies of vault files, one per item, slot ("full" or "thumb") and mode
// (offline for kept-offline items, view otherwise), in the vault's private folder; a kept item
// also keeps its encrypted file, so its copy is made again after a lock without the server. Downloads the
// encrypted file (the bearer only goes to the server's own origin), decrypts it on a worker,
// reuses copies already on disk, and seeds the view folder with an uploaded file's plain bytes.
// Concurrent requests for one item, slot and mode share one download.
#include <filesystem>
#include <functional>
#include <map>
#include <vector>
#include <memory>
#include <optional>
#include <string>

#include "application/core/vault/personal_vault_crypto.h"
#include "platform/async/completer.h"
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

class ApiClient;

// The extension, with its dot, for a plain copy: the name's own, else by MIME type, else by kind.
std::string personalVaultPlainExtension(const std::optional<std::string>& mimeType,
                                        const std::optional<std::string>& fileName,
                                        const std::optional<std::string>& itemType);
// A hint lower-cased with its dot; none when it is not a dot and 1 to 8 letters or digits.
std::optional<std::string> normalizeVaultExtensionHint(const std::optional<std::string>& hint);

class PersonalVaultBlobCache : public std::enable_shared_from_this<PersonalVaultBlobCache> {
 public:
  static constexpr std::int64_t kChunkedThreshold = 12LL * 1024 * 1024;

  explicit PersonalVaultBlobCache(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

  // `plainSize`: the item's recorded size of the file in this slot; a decrypted copy shorter than
  // that is refused as VaultFileDamaged (the chunked format marks no last segment, so a file cut
  // at a segment boundary decrypts as good).
  platform::Task<std::filesystem::path> materializeUrl(std::string itemNonce, std::optional<std::string> extensionHint,
                                                       std::string itemId, bool offline, std::string masterKey,
                                                       std::string url, std::string slot = "full",
                                                       VaultProgressFn onProgress = {},
                                                       std::optional<std::int64_t> plainSize = std::nullopt);
  platform::Task<void> pinOffline(std::string blobNonce, std::string blobUrl, std::optional<std::string> extensionHint,
                                  std::string itemId, std::string masterKey, std::optional<std::string> thumbNonce,
                                  std::optional<std::string> thumbUrl, std::optional<std::int64_t> plainSize);
  platform::Task<void> unpinOffline(std::string itemId);
  platform::Task<std::filesystem::path> seedPlaintext(std::optional<std::string> extensionHint, std::string itemId,
                                                      VaultProgressFn onProgress, std::string sourcePath);

  // Downloads running now (tests).
  std::size_t inFlight() const { return inFlight_.size(); }

 private:
  platform::Task<std::filesystem::path> materializeOnce(std::string itemNonce, std::optional<std::string> hint,
                                                        std::string itemId, bool offline, std::string masterKey,
                                                        std::string url, std::string slot, VaultProgressFn onProgress,
                                                        std::optional<std::int64_t> plainSize);
  // `sealed`: where a kept item's encrypted file stays (read from there when present, else
  // downloaded and kept there once it opened).
  platform::Task<std::filesystem::path> downloadAndDecrypt(std::string itemNonce, std::string masterKey,
                                                           std::string url, std::filesystem::path target,
                                                           VaultProgressFn onProgress,
                                                           std::optional<std::int64_t> plainSize,
                                                           std::optional<std::filesystem::path> sealed = std::nullopt);

  std::shared_ptr<ApiClient> api_;
  // Key "id|slot|pin" or "id|slot|tmp" -> the callers waiting on the one materialisation running.
  std::map<std::string, std::vector<std::shared_ptr<platform::Completer<std::filesystem::path>>>> inFlight_;
};

// Recreated when the session's REST client changes.
extern const platform::state::Provider<std::shared_ptr<PersonalVaultBlobCache>> personalVaultBlobCacheProvider;

}  // namespace vantrel
