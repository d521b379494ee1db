#pragma once
// The journal's local rows: records to rows and back, local edits stamped and marked dirty, the
// attachments folder, and pulled items and the pulled profile applied under the conflict rule
// (a pending local edit at least as new as the pulled version wins; for the profile the server
// wins on equal times).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "application/core/common/local_id.h"
#include "application/core/local_db/journal_rows.h"
#include "application/models/journal/journal_item_wire.h"
#include "application/models/journal/journal_models.h"
#include "platform/async/serial_queue.h"
#include "platform/async/task.h"

namespace vantrel {

class LocalDb;

// Wall clock, whole ms since the epoch (the platform clock, so tests can move it).
int64_t journalNowMs();

JournalItem journalItemFromRow(const JournalItemRow& row, std::vector<JournalAttachment> attachments);
JournalItemRow journalItemToRow(const JournalItem& item);
JournalAttachment journalAttachmentFromRow(const JournalAttachmentRow& row);
JournalAttachmentRow journalAttachmentToRow(const JournalAttachment& a);

// Made with make_shared: a store operation keeps the repository alive until it has finished.
class JournalRepository : public std::enable_shared_from_this<JournalRepository> {
 public:
  static constexpr const char* kAttachmentsFolder = "journal_attachments";
  // `appSupportDir`: the attachments folder is its kAttachmentsFolder.
  JournalRepository(std::shared_ptr<LocalDb> db, std::string appSupportDir);

  LocalDb& db() { return *db_; }

  platform::Task<JournalViewState> loadView();
  platform::Task<JournalItem> createItem(JournalKind kind, std::string title);
  // Refuses to bring back a tombstone: an edit of a deleted item writes nothing. With the
  // `baseUpdatedAtMs` the editor opened, an edit of a copy that another device has replaced since
  // (a clean stored row newer than the base) writes nothing either: stale text never gets a new
  // time that would overwrite the newer edit. Gives the time the row was stored with (taken at
  // the write), or nothing when it wrote nothing.
  platform::Task<std::optional<int64_t>> saveItem(JournalItem item,
                                                  std::optional<int64_t> baseUpdatedAtMs = std::nullopt);
  platform::Task<void> deleteItem(std::string localId);
  platform::Task<void> markItemDirty(std::string localId);
  platform::Task<void> markItemSynced(std::string localId, std::string serverId, int64_t pushedUpdatedAtMs);
  platform::Task<void> markProfileSynced(int64_t pushedUpdatedAtMs);
  // False when the attachment belongs to no live item (it then stays as it is).
  platform::Task<bool> markAttachmentSynced(std::string attachmentLocalId, std::string serverId);
  std::string attachmentsDir();
  platform::Task<JournalAttachment> addAttachment(std::string fileName, std::string itemLocalId, std::string mimeType,
                                                  std::string sourcePath);
  platform::Task<void> saveProfile(JournalProfile profile);
  // A pulled page at once, in its order: the conflict rule per item, the rows written in one
  // transaction. `content`: what the item opened to, already read (empty for a tombstone).
  struct RemoteItem {
    bool deleted = false;
    JournalKind kind = JournalKind::note;
    std::string localId;
    JournalItemContent content;
    std::optional<std::string> serverId;
    int64_t remoteUpdatedAtMs = 0;
  };
  platform::Task<void> applyRemoteItems(std::vector<RemoteItem> items);
  platform::Task<void> applyRemoteProfile(std::string phone, std::string address, int64_t remoteUpdatedAtMs);
  platform::Task<bool> hasLiveItems();

 private:
  // `syncedAtMs`: the stored row's record of the server version it last saw, kept across edits.
  platform::Task<void> saveRow(JournalItem item, std::optional<int64_t> syncedAtMs = std::nullopt);

  std::shared_ptr<LocalDb> db_;
  std::string appSupportDir_;
  // Read-then-write operations on rows run one at a time, so a pulled version and a local save
  // of the same item never interleave between their read and their write.
  platform::SerialQueue rowOps_;
};

}  // namespace vantrel
