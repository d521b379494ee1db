#pragma once
// Measures the app's on-device storage in eight buckets and carries out the storage screen's
// clean-ups. Sizes are gathered on a worker from copied paths; a missing file or folder counts
// 0, and clean-ups swallow file-system failures (the next measurement shows what is left).
#include <cstdint>
#include <filesystem>
#include <vector>

#include "application/services/storage/storage_types.h"
#include "platform/async/task.h"
#include "platform/state/provider_container.h"

namespace vantrel {

class LocalDb;

// What a local wipe would drop that exists nowhere else yet.
struct UnsentTally {
  std::int64_t outbox = 0;       // queued messages of the signed-in account
  std::int64_t heldOutbox = 0;   // queued messages kept for signed-out accounts
  std::int64_t journalRows = 0;  // journal entries and attachments not yet synced
  std::int64_t vaultRows = 0;    // personal-vault items not yet synced
  std::int64_t messages() const { return outbox + heldOutbox; }
  std::int64_t notes() const { return journalRows + vaultRows; }
  bool empty() const { return messages() == 0 && notes() == 0; }
};

namespace StorageService {

inline constexpr std::int64_t kOtherCap = std::int64_t{1} << 40;
inline constexpr const char* kMapTilesFolder = "kitten_map_tiles";
inline constexpr const char* kContactAvatarsFolder = "contact_avatars";

// Blocking forms (worker side); exposed for tests.
std::int64_t fileSize(const std::filesystem::path& p);
std::int64_t dirSize(const std::filesystem::path& dir);
StorageBreakdown measureNow(const StorageDirectories& dirs);
std::vector<StorageFileEntry> listTempFileEntriesNow(const std::filesystem::path& tempDir);
void clearTempFilesNow(const std::filesystem::path& tempDir);
void clearDirectoryContentsNow(const std::filesystem::path& dir);

platform::Task<StorageBreakdown> measure();
platform::Task<std::vector<StorageFileEntry>> listTempFileEntries();
platform::Task<void> clearAllCaches();
platform::Task<void> clearImageCache();
platform::Task<void> clearKittenMapTiles();
platform::Task<void> clearTempFiles();
platform::Task<void> clearUpdates();
platform::Task<void> clearContactAvatars();

// The database the signed-in session works on (the data layer's), else the app's single one.
std::shared_ptr<LocalDb> localDatabase(platform::state::ProviderContainer& container);
// Counted before a wipe so the user is told what would be lost.
platform::Task<UnsentTally> unsentTally(std::shared_ptr<LocalDb> db);
// The server restores the whole history; then the local wipe and a fresh list. The server
// call's failure is logged and the reset goes on.
platform::Task<void> performFullReset(platform::state::ProviderContainer& container);
// The server empties the history for this account; fails (nothing wiped) when that call fails.
platform::Task<void> performEmptyChats(platform::state::ProviderContainer& container);
// The wipe both share (exposed for tests).
platform::Task<void> wipeLocalData(platform::state::ProviderContainer& container);

}  // namespace StorageService
}  // namespace vantrel
