// The two heavy operations of the storage screen and the local wipe they share.
#include <glib.h>

#include <exception>
#include <filesystem>
#include <string>

#include "application/core/chat/emoji/emoji_history.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/journal/journal_repository.h"
#include "application/core/local_db/local_db.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/api_provider.h"
#include "application/core/vault/personal_vault_files.h"
#include "application/e2e/service/e2e_partner_memory.h"
#include "application/services/storage/storage_service.h"
#include "platform/async/main_context.h"
#include "platform/async/worker_pool.h"
#include "platform/prefs/preferences.h"

namespace vantrel::StorageService {

namespace fs = std::filesystem;

namespace {

// Data of other subsystems that the wipe removes; everything else in the store stays.
constexpr const char* kWipedPrefs[] = {"sticker_history",  "animated_emoji_history", "device_issue_log_v1",
                                       "offline_debug_log_v1", "home_weather_cache_v1", "kitten_tracking_cache_v1",
                                       "last_conversation_id"};

void clearDataPrefs() {
  auto& prefs = platform::prefs::Preferences::instance();
  for (const char* key : kWipedPrefs) prefs.remove(key);
  for (const auto& key : prefs.keys())
    if (key.starts_with("hidden_media_")) prefs.remove(key);
}

platform::Task<void> postNoBody(platform::state::ProviderContainer& c, const char* path) {
  auto api = c.read(apiProvider);
  auto call = api->http().post(std::string(path));
  co_await std::move(call);
}

constexpr const char* kRestoreAllPath = "/api/conversations/restore-all-for-me";
constexpr const char* kEmptyAllPath = "/api/conversations/empty-all-for-me";


}  // namespace

std::shared_ptr<LocalDb> localDatabase(platform::state::ProviderContainer& c) {
  if (auto db = c.read(localDbInputProvider)) return db;
  return c.read(localDbProvider);
}

platform::Task<UnsentTally> unsentTally(std::shared_ptr<LocalDb> db) {
  UnsentTally t;
  if (!db) co_return t;
  // Each task made first, then awaited: no temporaries live across a suspension.
  auto outbox = db->outboxCount();
  t.outbox = co_await std::move(outbox);
  auto held = db->heldOutboxCount();
  t.heldOutbox = co_await std::move(held);
  auto items = db->loadDirtyJournalItems();
  auto attachments = db->loadDirtyJournalAttachments();
  auto vault = db->loadDirtyPersonalVaultItems();
  const auto dirtyItems = co_await std::move(items);
  const auto dirtyAttachments = co_await std::move(attachments);
  const auto dirtyVault = co_await std::move(vault);
  t.journalRows = static_cast<std::int64_t>(dirtyItems.size() + dirtyAttachments.size());
  t.vaultRows = static_cast<std::int64_t>(dirtyVault.size());
  co_return t;
}

platform::Task<void> wipeLocalData(platform::state::ProviderContainer& c) {
  co_await clearAllCaches();
  co_await clearTempFiles();
  co_await clearUpdates();
  co_await clearContactAvatars();
  if (auto db = localDatabase(c)) {
    // The partners' published keys and this side's sent nonces stay with the session keys in
    // the keyring: history that comes back from the server opens with them, and the
    // confirmation promises the encryption keys are kept.
    auto cleared = db->clearKeepingSnapshots(e2eKeptSnapshotFamilies());
    co_await std::move(cleared);
    // The journal's attachment copies belong to the rows just deleted; the next pull brings
    // them back with their rows.
    auto removed = platform::runInWorker(
        [dir = fs::path(db->path()).parent_path() / JournalRepository::kAttachmentsFolder] {
          std::error_code ec;
          if (!fs::is_symlink(fs::symlink_status(dir, ec))) fs::remove_all(dir, ec);
        });
    co_await std::move(removed);
    auto vacuumed = db->vacuum();
    co_await std::move(vacuumed);
  }
  // The vault's decrypted copies of the items just deleted (made again from the server's when
  // an item is opened).
  PersonalVaultFiles::purgeAllCopies();
  clearDataPrefs();
  c.invalidate(stickerHistoryProvider);
  c.invalidate(emojiHistoryProvider);
}

platform::Task<void> performFullReset(platform::state::ProviderContainer& c) {
  std::exception_ptr failed;
  try {
    co_await postNoBody(c, kRestoreAllPath);
  } catch (...) {
    failed = std::current_exception();
  }
  if (failed) g_debug("StorageService restore-all failed: %s", platform::describeException(failed).c_str());
  co_await wipeLocalData(c);
  failed = nullptr;
  try {
    auto refreshed = platform::state::notifierOf(c, conversationsProvider).refreshList();
    co_await std::move(refreshed);
  } catch (...) {
    failed = std::current_exception();
  }
  if (failed) g_debug("StorageService full reset refresh failed: %s", platform::describeException(failed).c_str());
}

platform::Task<void> performEmptyChats(platform::state::ProviderContainer& c) {
  co_await postNoBody(c, kEmptyAllPath);
  co_await wipeLocalData(c);
  platform::state::notifierOf(c, conversationsProvider).clearLocalList();
}

}  // namespace vantrel::StorageService
