#pragma once
// The personal vault's state holder: the published item list, setup and unlock with the PIN,
// the reset, the sync with the server, uploads and the item operations. Every operation reads
// the master key from the vault session at its start and does nothing (or refuses with
// "Vault locked") while the vault is locked.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/common/local_id.h"
#include "application/core/errors/app_errors.h"
#include "application/core/vault/personal_vault_crypto.h"
#include "application/models/vault/personal_vault_item.h"
#include "platform/async/cancellation.h"
#include "platform/async/completer.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/state/providers.h"

namespace vantrel {

class ApiClient;
class PersonalVaultRepository;
class PersonalVaultBlobCache;

struct PersonalVaultViewState {
  std::vector<PersonalVaultItem> items;  // every local row, tombstones included, newest first
  std::optional<std::string> syncError;  // user text of the last failed sync

  std::vector<PersonalVaultItem> visibleItems() const;
  bool operator==(const PersonalVaultViewState&) const = default;
};

// setupVault found a vault on the server (another device made it meanwhile): nothing was
// written, on the server or here, and that vault's PIN opens it.
class VaultAlreadyExists : public StateError {
 public:
  VaultAlreadyExists() : StateError("The account already has a vault") {}
};

struct VaultUploadSource {
  bool deleteWhenDone = false;
  std::string path;
};

class PersonalVaultNotifier : public platform::state::AsyncNotifier<PersonalVaultViewState> {
 public:
  static constexpr std::int64_t kLargeUploadBytes = 12582912;  // from here on: chunked and resumable
  static constexpr std::size_t kSyncPageSize = 500;
  static constexpr std::chrono::milliseconds kChangeDebounce{400};
  static constexpr std::chrono::seconds kThumbTimeout{12};

  platform::Task<PersonalVaultViewState> build() override;

  // Setup, unlock, reset.
  platform::Task<bool> hasLocalSetup();
  platform::Task<bool> vaultExistsOnServer();
  // Creates the account's vault; VaultAlreadyExists when the server holds one already.
  platform::Task<void> setupVault(std::string pin);
  // False for a wrong PIN or when no vault is known here or on the server.
  platform::Task<bool> unlockWithPin(std::string pin);
  platform::Task<void> resetVaultForNewSetup();

  // One sync run; never fails (failures become `syncError`). A request while a run is going
  // makes one more run after it, which the request then waits for.
  platform::Task<void> sync();
  std::vector<PersonalVaultItem> visibleItems() const;

  // Uploads (run them as upload-queue jobs under the conversation key "personal-vault").
  std::string beginVaultFileUpload(std::optional<std::string> fileName, std::string sourcePath, std::string type,
                                   std::optional<std::string> mimeTypeOverride = std::nullopt);
  platform::Task<PersonalVaultItem> uploadEncryptedFile(std::string sourcePath, platform::CancellationToken cancel,
                                                        std::optional<std::string> fileName, std::string localId,
                                                        VaultProgressFn onProgress, std::string type,
                                                        std::optional<std::string> mimeTypeOverride = std::nullopt);
  void abandonVaultFileUpload(const std::string& localId);
  platform::Task<void> resumePendingVaultUploads();
  static VaultUploadSource stageVaultUploadSource(std::string sourcePath);

  // Item operations. The screen asks the user before a deletion. deleteItem refuses an unknown id
  // and one that names no single server resource (InvalidPathSegment) before anything changes;
  // deleteMany deletes every other item and answers the ids it could not delete.
  platform::Task<void> deleteItem(std::string id);
  platform::Task<std::vector<std::string>> deleteMany(std::vector<std::string> ids);
  platform::Task<void> setKeepOffline(std::string id, bool keepOffline);

  // The decrypted local file of an item (slot "full" or "thumb"), for viewers and thumbnails;
  // StateError "Vault locked" while locked.
  platform::Task<std::string> materializeItem(PersonalVaultItem item, std::string slot = "full",
                                              VaultProgressFn onProgress = {});

 private:
  friend struct PersonalVaultOps;
  std::optional<std::string> masterKey();
  platform::Task<void> publishLocal(std::optional<std::string> syncError = std::nullopt);
  platform::Task<void> syncRun();
  platform::Task<void> pushDirty(std::string key);
  platform::Task<void> pullRemote(std::string key);
  platform::Task<void> collapseDuplicateBlobUrls();
  platform::Task<void> retryMigration();
  void refreshIfUnlocked();
  void onSessionChanged(bool unlocked);

  platform::SubscriptionBag subscriptions_;
  platform::Timer debounce_;
  std::set<std::string> inFlight_;
  bool syncRunning_ = false;
  bool syncAgain_ = false;
  std::vector<std::shared_ptr<platform::Completer<void>>> syncWaiters_;
  std::optional<nlohmann::ordered_json> pendingMigration_;
  // A reset drops the key of the session it ran in: a key unlocked at or before this time is not
  // used by any vault operation, even while a lock hold keeps it in the session.
  std::optional<std::int64_t> resetAtUs_;
  bool wasUnlocked_ = false;
};

extern const platform::state::AsyncNotifierProvider<PersonalVaultNotifier> personalVaultProvider;

}  // namespace vantrel
