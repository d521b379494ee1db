#pragma once
// The synchronous body of every LocalDb operation over one open database file. LocalDb runs it on
// its worker thread; tests and tools may call it directly. No operation throws: a failure gives
// the operation's empty result and, for most operations, a "LocalDb <operation> failed: " line.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/local_db/journal_rows.h"
#include "application/core/local_db/local_db_types.h"
#include "application/models/app_update/stored_install_release.h"

namespace vantrel {

class ChatLocalCrypto;
class SqliteDatabase;

class LocalDbEngine {
 public:
  using Json = nlohmann::json;

  explicit LocalDbEngine(std::unique_ptr<SqliteDatabase> db);
  ~LocalDbEngine();
  LocalDbEngine(const LocalDbEngine&) = delete;
  LocalDbEngine& operator=(const LocalDbEngine&) = delete;

  SqliteDatabase& database() { return *db_; }
  void setSealer(std::shared_ptr<const ChatLocalCrypto> sealer) { sealer_ = std::move(sealer); }

  // Whole database (also the rows held for signed-out accounts).
  void clear();
  void clearKeepingSnapshots(const std::vector<std::string>& keyPrefixes);
  // The cleared tables emptied, but for the snapshots under the given key prefixes.
  void clearTablesKeepingSnapshots(const std::vector<std::string>& keyPrefixes);
  void vacuum();
  int purgeUnreadableSealedRows();

  // Snapshots.
  void saveSnapshot(const std::string& key, const std::vector<Json>& list);
  std::optional<std::vector<Json>> loadSnapshot(const std::string& key);
  // Replaces the stored elements whose "id" text equals a row's id; rows without a stored match
  // are not added, and nothing is written when no element matched.
  void replaceSnapshotRows(const std::string& key, const std::vector<Json>& rows);
  // Lists kept one row per element (local_db_engine_snapshots.cpp). A key becomes one at its
  // first writeSnapshotRows or loadSnapshotRows (which converts a whole-list value once); from
  // then on saveSnapshot, loadSnapshot and replaceSnapshotRows use its rows as well.
  // `limit` rows from `offset` in list order (all from there without a limit).
  std::optional<std::vector<Json>> loadSnapshotRows(const std::string& key, int64_t offset = 0,
                                                    std::optional<int64_t> limit = std::nullopt);
  // The rows from `offset` handed to `take` one at a time as each is read, none kept after: false
  // (and what was handed is void) when a row cannot be opened now.
  bool eachSnapshotRow(const std::string& key, int64_t offset, const std::function<void(Json&&)>& take);
  void writeSnapshotRows(const std::string& key, const SnapshotRowChanges& changes);
  // The stored row of `id` goes before every other; the rest keep their places. Nothing when the
  // list has no rows yet or none for `id`.
  void moveSnapshotRowToFront(const std::string& key, const std::string& id);

  // Messages.
  void upsertMessages(const std::vector<Json>& rows);
  std::vector<Json> loadMessages(const std::string& conversationId, int limit, std::optional<int64_t> beforeMs);
  std::optional<Json> loadMessageById(const std::string& id);
  bool hasMessageId(const std::string& id);
  void deleteMessage(const std::string& id);
  void purgeConversation(const std::string& conversationId);

  // Outbox.
  // True once the row is on disk.
  // The payload is stored with its keys in their order, which the replay sends.
  bool enqueueOutbox(const std::string& conversationId, const std::string& id, const nlohmann::ordered_json& payload,
                     const std::optional<std::string>& lastError, int64_t nowMs);
  std::vector<OutboxEntry> loadOutbox(const std::optional<std::string>& conversationId);
  void removeOutbox(const std::string& id);
  void bumpOutboxAttempt(const std::string& id, const std::string& error);
  int64_t outboxCount(const std::optional<std::string>& conversationId);
  int64_t heldOutboxCount();
  // The sign-out's clear. With an account, its outbox rows are first held for that account's
  // next sign-in (as stored, still sealed); rows held for other accounts stay. Gives the ids of
  // every held row.
  std::vector<std::string> clearForSignOut(const std::optional<std::string>& holdOutboxOf,
                                           const std::vector<std::string>& keptSnapshotPrefixes = {});
  // Moves the account's held rows back into the outbox, in their order; gives how many.
  int releaseHeldOutbox(const std::string& accountId);

  // Drafts.
  void saveDraft(const std::string& conversationId, const std::string& text,
                 const std::optional<std::string>& replyToId, const std::optional<std::string>& editingId,
                 int64_t nowMs);
  std::optional<Draft> loadDraft(const std::string& conversationId);
  void clearDraft(const std::string& conversationId);

  // Journal.
  std::vector<JournalItemRow> loadJournalItems();
  std::optional<JournalItemRow> loadJournalItem(const std::string& localId);
  std::vector<JournalItemRow> loadDirtyJournalItems();
  void saveJournalItem(const JournalItemRow& row);
  void saveJournalItems(const std::vector<JournalItemRow>& rows);
  std::vector<JournalAttachmentRow> loadJournalAttachments(const std::string& itemLocalId);
  std::vector<JournalAttachmentRow> loadAllJournalAttachments();
  std::vector<JournalAttachmentRow> loadDirtyJournalAttachments();
  void saveJournalAttachment(const JournalAttachmentRow& row);
  std::optional<JournalProfileRow> loadJournalProfile();
  void saveJournalProfile(const JournalProfileRow& row);
  std::optional<std::string> journalSyncMeta(const std::string& key);
  void setJournalSyncMeta(const std::string& key, const std::string& value);

  // Personal vault.
  std::vector<Json> loadPersonalVaultItems();
  std::vector<Json> loadDirtyPersonalVaultItems();
  // An item, or an array of items written in one transaction (a row that does not store is
  // skipped alone).
  void upsertPersonalVaultItem(const Json& item);
  void deletePersonalVaultItem(const std::string& id);
  std::optional<std::string> personalVaultSyncMeta();
  void setPersonalVaultSyncMeta(const std::string& value);
  void clearPersonalVault();

  // Pet-health cache.
  std::optional<VetraneCacheEntry> loadVetraneCache(const std::string& key);
  void saveVetraneCache(const std::string& key, const Json& value, int64_t nowMs);
  void clearVetraneCache();

  // Record of the build installed before the last update.
  std::optional<StoredInstallRelease> loadPreUpdateRelease(const std::string& platform);
  void savePreUpdateRelease(int64_t buildNumber, const std::string& label, const std::string& platform,
                            const std::string& version, int64_t nowMs);

 private:
  // The operations are defined in local_db_engine.cpp (whole database, snapshots, messages),
  // local_db_engine_unsent.cpp (outbox, drafts) and local_db_engine_records.cpp (the rest).
  static bool isSealed(const std::string& text);
  std::string seal(const std::string& text) const;
  // Unsent work (outbox payloads, drafts): in clear under a provisional key, so that the run
  // with the real key can still send it; that run seals it (purgeUnreadableSealedRows).
  std::string sealUnsent(const std::string& text) const;
  // True when a sealed value that does not open now may open in a later run (provisional key).
  bool keyMayComeBack() const;
  std::optional<std::string> tryOpen(const std::string& text) const;
  std::optional<Json> loadMessageJson(const std::string& id);
  void writePersonalVaultItem(const Json& item);
  bool keptAsRows(const std::string& key);
  void markKeptAsRows(const std::string& key);
  // Whether the list is kept as rows, turning one an older build kept whole into rows first.
  bool rowsReady(const std::string& key);
  std::optional<std::vector<Json>> readRows(const std::string& key, int64_t offset = 0, int64_t limit = -1);
  bool eachRow(const std::string& key, int64_t offset, int64_t limit, const std::function<void(Json&&)>& take);
  void writeAllRows(const std::string& key, const std::vector<Json>& list);
  void replaceStoredRows(const std::string& key, const std::vector<Json>& rows);
  // The list's place in `order` of each id (the first, for a repeated one).
  using RowIndex = std::unordered_map<std::string_view, std::size_t>;
  static RowIndex rowIndexOf(const std::vector<std::string>& order);
  // Deletes the rows of ids not in `order`, renumbers the rows out of place and answers every
  // element's number.
  std::vector<int64_t> placeStoredRows(const std::string& key, const std::vector<std::string>& order,
                                       const RowIndex& index);
  std::optional<int64_t> storedPosition(const std::string& key, const std::string& id);
  // A number for order[i] between its neighbours' rows, when both have one (or it has none on
  // that side) and there is room.
  std::optional<int64_t> positionBetweenNeighbours(const std::string& key, const std::vector<std::string>& order,
                                                   std::size_t i);
  std::vector<Json> loadVaultItems(const char* op, const std::string& sql);
  void writeJournalItem(const JournalItemRow& row);
  // Seals the journal edits a run under a provisional key kept in clear (they are still dirty).
  void sealClearJournalEdits();
  // Opens a journal row sealed at rest in place; false when it does not open with this key.
  bool openJournalRow(JournalItemRow& row) const;
  bool openJournalRow(JournalAttachmentRow& row) const;
  template <class Row>
  std::vector<Row> loadRows(const std::string& sql, const std::optional<std::string>& arg);

  std::unique_ptr<SqliteDatabase> db_;
  std::shared_ptr<const ChatLocalCrypto> sealer_;
};

// Milliseconds since the epoch of an ISO-8601 time (rounded down); none when it does not parse.
// A time without an offset is local time.
std::optional<int64_t> parseIsoTimeMs(std::string_view text);

}  // namespace vantrel
