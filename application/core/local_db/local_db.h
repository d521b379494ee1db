#pragma once
// The application's local SQLite database `vantrel.db`: caches of server state (snapshots,
// messages) and queues of local work (outbox, drafts, journal, vault rows, pet-health cache,
// the pre-update record). Every operation runs on the database's own worker thread and hands
// its result back on the main context. Nothing here ever throws: while the store is closed, and
// on any failure, an operation gives its empty result.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/local_db/journal_rows.h"
#include "application/core/local_db/local_db_types.h"
#include "application/models/app_update/stored_install_release.h"
#include "platform/async/task.h"

namespace vantrel {

class ChatLocalCrypto;
struct Message;

class LocalDb {
 public:
  using Json = nlohmann::json;
  template <class T>
  using Task = platform::Task<T>;

  // The file is <directory>/vantrel.db; by default the application-support directory.
  explicit LocalDb(std::string directory = applicationSupportDirectory());
  ~LocalDb();
  LocalDb(const LocalDb&) = delete;
  LocalDb& operator=(const LocalDb&) = delete;

  // The user's application-support directory of this application.
  static std::string applicationSupportDirectory();
  // Where queued media files wait for their upload (copies owned by the outbox rows).
  static constexpr const char* kOutboxStagingFolder = "outbox_media";
  static std::string outboxStagingDirectory();
  std::string path() const;

  // Sealed columns are written through this sealer and read back through it (none: clear text).
  void attachSealer(std::shared_ptr<const ChatLocalCrypto> sealer);
  bool isOpen() const;

  // Opens the file if it is not open yet; a failure leaves the store closed
  // ("LocalDb unavailable: ...") and the next init tries again.
  Task<void> init();
  // Opens the file on the worker but leaves the store closed: the next init() finds it open and
  // only has to make it usable. Lets a start open the file while the sealer is still on its way,
  // without any call running before the sealer is attached. Never fails (init() reports).
  Task<void> openAhead();
  // Deletes the rows of every table but the pet-health cache, and the staged outbox media; also
  // the unsent messages held for signed-out accounts.
  Task<void> clear();
  // The same, but snapshots whose key starts with one of `keyPrefixes` stay.
  Task<void> clearKeepingSnapshots(std::vector<std::string> keyPrefixes);
  // The clear of a sign-out. With `holdUnsentOf` (an account id) that account's unsent outbox is
  // kept, still sealed, with its staged media, until the same account signs in again
  // (releaseHeldOutbox); what is held for other accounts stays held either way.
  Task<void> clearForSignOut(std::optional<std::string> holdUnsentOf, std::vector<std::string> keptSnapshotFamilies = {});
  // Puts the account's held messages back into the outbox; gives how many came back.
  Task<int> releaseHeldOutbox(std::string accountId);
  // Counts the clears issued on this file in this process.
  uint64_t clearGeneration() const;
  // Rebuilds the file without its free pages; the write-ahead log is folded in and emptied around
  // it, so the file and its log together never grow from it.
  Task<void> vacuum();
  // Completes once the jobs posted before it have run and the message batches they wrote have
  // been freed (off the worker, after their results): benchmarks and tests wait for it so that
  // one batch's freeing stays out of what they look at next.
  Task<void> drain();
  // Deletes sealed rows that the current key cannot open; gives how many.
  Task<int> purgeUnreadableSealedRows();

  // Snapshots: whole lists kept for an offline start.
  // With `unlessClearedSince` (a clearGeneration() taken before the list was fetched) the save
  // is dropped when a clear was issued since.
  Task<void> saveSnapshot(std::string key, std::vector<Json> list, std::optional<uint64_t> unlessClearedSince = std::nullopt);
  Task<std::optional<std::vector<Json>>> loadSnapshot(std::string key);
  // One read-modify-write on the worker: the stored elements whose "id" matches a row's are
  // replaced; unmatched rows are not added.
  Task<void> replaceSnapshotRows(std::string key, std::vector<Json> rows);
  // The same for rows others may share (a socket's payload): read on the worker, never changed.
  Task<void> replaceSharedSnapshotRows(std::string key, std::vector<std::shared_ptr<const Json>> rows);
  // Lists kept one row per element (the conversation list): `limit` rows from `offset` in list
  // order (all without a limit), converting a list stored whole by an older build once.
  Task<std::optional<std::vector<Json>>> loadSnapshotRows(std::string key, int64_t offset = 0,
                                                          std::optional<int64_t> limit = std::nullopt);
  // The rows from `offset` handed one at a time to `take`, on the database's worker as each is
  // read, so a long list's rows never exist together: false when they cannot be read now (what
  // `take` was handed then is void).
  Task<bool> eachSnapshotRow(std::string key, int64_t offset, std::function<void(Json&&)> take);
  // Writes only the given rows (and the positions that moved), in one transaction.
  Task<void> writeSnapshotRows(std::string key, SnapshotRowChanges changes,
                               std::optional<uint64_t> unlessClearedSince = std::nullopt);
  // One row to the front of its list, the others left in place (a new message's conversation).
  Task<void> moveSnapshotRowToFront(std::string key, std::string id, std::optional<uint64_t> unlessClearedSince);

  // Messages, stored as the server's JSON rows (or resolved copies carrying decrypted fields).
  // The rows are freed on a thread of their own once written, so the next job need not wait.
  Task<void> upsertMessages(std::vector<Json> rows);
  // The same for rows others may share (a socket's payload): the copy written is made on the
  // worker, and the last holder frees them.
  Task<void> upsertSharedMessages(std::vector<std::shared_ptr<const Json>> rows);
  static Json mergeIncomingMessageRow(const Json& incoming, const std::optional<Json>& stored);
  Task<std::vector<Json>> loadMessages(std::string conversationId, int limit,
                                       std::optional<int64_t> beforeMs = std::nullopt);
  Task<std::optional<Json>> loadMessageById(std::string id);
  Task<bool> hasMessageId(std::string id);
  Task<void> deleteMessage(std::string id);
  Task<void> purgeConversation(std::string conversationId);
  // The same through Message records: written in their storage form, read back parsed (rows
  // that do not parse are left out).
  Task<void> upsertMessageRecords(const std::vector<Message>& messages);
  Task<std::vector<Message>> loadMessageRecords(std::string conversationId, int limit,
                                                std::optional<int64_t> beforeMs = std::nullopt);

  // Outbox.
  // True once the row is on disk; false while the store is closed or when the write fails.
  Task<bool> enqueueOutbox(std::string conversationId, std::string id, nlohmann::ordered_json payload,
                           std::optional<std::string> lastError = std::nullopt);
  Task<std::vector<OutboxEntry>> loadOutbox(std::optional<std::string> conversationId = std::nullopt);
  Task<void> removeOutbox(std::string id);
  Task<void> bumpOutboxAttempt(std::string id, std::string error);
  Task<int64_t> outboxCount(std::optional<std::string> conversationId = std::nullopt);
  // Messages kept for signed-out accounts (clear() drops them too).
  Task<int64_t> heldOutboxCount();

  // Drafts.
  Task<void> saveDraft(std::string conversationId, std::string text, std::optional<std::string> replyToId = std::nullopt,
                       std::optional<std::string> editingId = std::nullopt);
  Task<std::optional<Draft>> loadDraft(std::string conversationId);
  Task<void> clearDraft(std::string conversationId);

  // Journal.
  Task<std::vector<JournalItemRow>> loadJournalItems();
  Task<std::optional<JournalItemRow>> loadJournalItem(std::string localId);
  Task<std::vector<JournalItemRow>> loadDirtyJournalItems();
  Task<void> saveJournalItem(JournalItemRow row);
  // In one transaction.
  Task<void> saveJournalItems(std::vector<JournalItemRow> rows);
  Task<std::vector<JournalAttachmentRow>> loadJournalAttachments(std::string itemLocalId);
  Task<std::vector<JournalAttachmentRow>> loadAllJournalAttachments();
  Task<std::vector<JournalAttachmentRow>> loadDirtyJournalAttachments();
  Task<void> saveJournalAttachment(JournalAttachmentRow row);
  // None when the store is closed or the read fails; the empty profile when there is no row.
  Task<std::optional<JournalProfileRow>> loadJournalProfile();
  Task<void> saveJournalProfile(JournalProfileRow row);
  Task<std::optional<std::string>> journalSyncMeta(std::string key);
  Task<void> setJournalSyncMeta(std::string key, std::string value);

  // Personal vault.
  Task<std::vector<Json>> loadPersonalVaultItems();
  Task<std::vector<Json>> loadDirtyPersonalVaultItems();
  Task<void> upsertPersonalVaultItem(Json item);
  Task<void> deletePersonalVaultItem(std::string id);
  Task<std::optional<std::string>> personalVaultSyncMeta();
  Task<void> setPersonalVaultSyncMeta(std::string value);
  Task<void> clearPersonalVault();

  // Pet-health cache (kept by clear()).
  Task<std::optional<VetraneCacheEntry>> loadVetraneCache(std::string key);
  Task<void> saveVetraneCache(std::string key, Json value);
  Task<void> clearVetraneCache();

  // The build installed before the last self-update, per platform name.
  Task<std::optional<StoredInstallRelease>> loadPreUpdateRelease(std::string platform);
  Task<void> savePreUpdateRelease(int64_t buildNumber, std::string label, std::string platform);

  struct State;

 private:
  template <class R, class F>
  Task<R> call(R empty, F fn);
  template <class F>
  Task<void> callVoid(F fn);

  std::shared_ptr<State> state_;
};

}  // namespace vantrel
