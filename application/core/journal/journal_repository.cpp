/*
 * Stores journal items, attachments and the profile in the local database and settles local edits
 * against pulled versions. Edits, deletions, push confirmations and pulls hand their
 * read-then-write to rowOps_ as a single job, so the decision and the write it leads to belong
 * together. Three fields carry the merge: updatedAtMs says which version is newer, dirty marks
 * what still has to be pushed, and syncedAtMs records the newest server version this device has
 * seen. When both sides changed a note or checklist, the losing text can be kept as a separate
 * item.
 */
#include "application/core/journal/journal_repository.h"

#include "application/core/journal/journal_attachment_files.h"

#include <glib.h>

#include <filesystem>
#include <map>

#include "application/core/common/base64.h"
#include "application/core/journal/journal_cipher.h"
#include "application/core/local_db/local_db.h"
#include "application/l10n/journal_texts.h"
#include "platform/async/clock.h"
#include "platform/async/worker_pool.h"
#include "platform/json/bounded_json.h"

namespace vantrel {

namespace {
using nlohmann::json;
namespace fs = std::filesystem;
}  // namespace

// Wall time rather than a steady clock, because these stamps are compared with those of other
// devices. It can step backwards when the system clock is set.
int64_t journalNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(platform::clock().wallNow().time_since_epoch()).count();
}

// Both attachment conversions fill their aggregates by position, so a field added to or moved in
// either struct has to be matched here and in the reverse function.
JournalAttachment journalAttachmentFromRow(const JournalAttachmentRow& r) {
  return {r.localId, r.serverId, r.itemLocalId, r.localPath, r.fileName, r.mimeType, r.updatedAtMs, r.dirty};
}

JournalAttachmentRow journalAttachmentToRow(const JournalAttachment& a) {
  return {a.localId, a.serverId, a.itemLocalId, a.localPath, a.fileName, a.mimeType, a.updatedAtMs, a.dirty};
}

// Throws on a checklist it cannot read, which loadView catches for each row. The row's syncedAtMs
// has no place in the item, so whoever writes the item back must supply it again.
JournalItem journalItemFromRow(const JournalItemRow& row, std::vector<JournalAttachment> attachments) {
  JournalItem i;
  i.localId = row.localId;
  i.serverId = row.serverId;
  i.kind = journalKindFromString(row.kind);
  i.title = row.title;
  i.body = row.body;
  // Not JSON, or JSON other than a list or null, fails the load.
  json checklist = platform::json::parseOrThrow(row.checklistJson);
  // "[]" and "null" pass, "{}" throws.
  if (!checklist.is_array() && !checklist.is_null()) throw std::runtime_error("journal checklist is not a list");
  i.checklistItems = journalChecklistFromJson(checklist);
  i.ticketCategory = ticketCategoryFromString(row.ticketCategory);
  i.ticketDateMs = row.ticketDateMs;
  i.attachments = std::move(attachments);
  i.updatedAtMs = row.updatedAtMs;
  i.deleted = row.deleted;
  i.dirty = row.dirty;
  return i;
}

// Leaves syncedAtMs unset; saveRow fills it in.
JournalItemRow journalItemToRow(const JournalItem& i) {
  JournalItemRow r;
  r.localId = i.localId;
  r.serverId = i.serverId;
  r.kind = std::string(journalKindName(i.kind));
  r.title = i.title;
  r.body = i.body;
  // The conflict checks below compare this text literally, so the way a checklist is written out
  // decides whether two of them count as equal.
  r.checklistJson = journalChecklistToJson(i.checklistItems).dump();
  r.ticketCategory = std::string(ticketCategoryName(i.ticketCategory));
  r.ticketDateMs = i.ticketDateMs;
  r.updatedAtMs = i.updatedAtMs;
  r.deleted = i.deleted;
  r.dirty = i.dirty;
  return r;
}

JournalRepository::JournalRepository(std::shared_ptr<LocalDb> db, std::string appSupportDir)
    : db_(std::move(db)), appSupportDir_(std::move(appSupportDir)) {}

platform::Task<JournalViewState> JournalRepository::loadView() {
  // The copy in the coroutine frame keeps the repository alive across the awaits. It also means
  // the object must be owned by a shared_ptr, or shared_from_this throws. The other methods that
  // do this have the same need.
  auto keep = shared_from_this();
  JournalViewState view;
  auto profile = co_await db_->loadJournalProfile();
  if (profile) view.profile = {profile->phone, profile->address, profile->updatedAtMs, profile->dirty};
  auto rows = co_await db_->loadJournalItems();
  auto attachmentRows = co_await db_->loadAllJournalAttachments();
  // One read fetches all attachments and this map sorts them by item, instead of a query per item.
  // Attachments whose item was not loaded do not reach the view.
  std::map<std::string, std::vector<JournalAttachment>> byItem;
  for (const auto& a : attachmentRows) byItem[a.itemLocalId].push_back(journalAttachmentFromRow(a));
  view.items.reserve(rows.size());
  for (const auto& r : rows) {
    auto it = byItem.find(r.localId);
    try {
      view.items.push_back(journalItemFromRow(r, it == byItem.end() ? std::vector<JournalAttachment>{} : std::move(it->second)));
    } catch (const std::exception& e) {
      // One row that does not read (a list stored before pulls checked its entries) costs only itself.
      g_message("Journal row %s left out of the view: %s", r.localId.c_str(), e.what());
    }
  }
  co_return view;
}

// Writes the item's row, then its attachments. Attachments absent from the list stay as stored,
// since nothing here removes any.
platform::Task<void> JournalRepository::saveRow(JournalItem item, std::optional<int64_t> syncedAtMs) {
  auto keep = shared_from_this();
  JournalItemRow row = journalItemToRow(item);
  // Overwrites the stored value even when empty, so a caller updating an existing row has to pass
  // on the stamp that row had.
  row.syncedAtMs = syncedAtMs;
  co_await db_->saveJournalItem(std::move(row));
  for (const auto& a : item.attachments) {
    JournalAttachment owned = a;
    // The attachment is filed under the item being saved, whatever owner it named before.
    owned.itemLocalId = item.localId;
    co_await db_->saveJournalAttachment(journalAttachmentToRow(owned));
  }
}

// Goes past rowOps_: the id is new, so there is no stored row to read or to compete with.
platform::Task<JournalItem> JournalRepository::createItem(JournalKind kind, std::string title) {
  auto keep = shared_from_this();
  JournalItem item;
  item.localId = newPersonalVaultLocalId();
  item.kind = kind;
  item.title = std::move(title);
  item.updatedAtMs = journalNowMs();
  item.dirty = true;
  co_await saveRow(item);
  co_return item;
}

// Returns the stamp the row was stored with, or nothing when the save was refused and the row left
// alone. The notifier puts that stamp into its view and uses it as the base of later edits.
platform::Task<std::optional<int64_t>> JournalRepository::saveItem(JournalItem item, std::optional<int64_t> base) {
  auto keep = shared_from_this();
  using Stamp = std::optional<int64_t>;
  auto job = [this, item = std::move(item), base]() -> platform::Task<Stamp> {
    // The inner lambda captures nothing and takes its values as parameters. Parameters are copied
    // into the coroutine frame, while captures would stay in the closure and dangle if that were
    // destroyed before the coroutine ended.
    return [](JournalRepository* self, JournalItem item, std::optional<int64_t> base) -> platform::Task<Stamp> {
      auto stored = co_await self->db_->loadJournalItem(item.localId);
      // An edit never brings back a deleted item.
      if (stored && stored->deleted && !item.deleted) co_return std::nullopt;
      // Refuses an edit begun on an outdated copy. With base 100, a clean row at 150 came from
      // elsewhere and refuses it; a dirty row at 150 is this device's own unpushed edit and is
      // overwritten. Without a base there is no such check.
      if (stored && base && !stored->dirty && stored->updatedAtMs > *base) co_return std::nullopt;
      // Stamped inside the job, replacing the caller's time, so the stamp belongs to the moment of
      // the write.
      const int64_t stamp = journalNowMs();
      item.updatedAtMs = stamp;
      item.dirty = true;
      // Carried over because unseenRemoteCopyOf needs to know what this device last saw; without
      // it the row would fall back to the plain newest-wins rule.
      const std::optional<int64_t> synced = stored ? stored->syncedAtMs : std::nullopt;
      co_await self->saveRow(std::move(item), synced);
      co_return stamp;
    }(this, item, base);
  };
  co_return co_await rowOps_.run(std::move(job));
}

// Keeps the row and flags it as deleted and dirty, so the deletion can be pushed like an edit. An
// unknown id is ignored.
platform::Task<void> JournalRepository::deleteItem(std::string localId) {
  auto keep = shared_from_this();
  auto job = [this, localId]() -> platform::Task<void> {
    return [](JournalRepository* self, std::string id) -> platform::Task<void> {
      auto row = co_await self->db_->loadJournalItem(id);
      if (!row) co_return;
      row->updatedAtMs = journalNowMs();
      row->deleted = true;
      row->dirty = true;
      co_await self->db_->saveJournalItem(*row);
    }(this, localId);
  };
  co_await rowOps_.run(std::move(job));
}

// Leaves updatedAtMs alone: the item is to be pushed again but does not pass for a newer edit.
// Deleted rows are skipped.
platform::Task<void> JournalRepository::markItemDirty(std::string localId) {
  auto keep = shared_from_this();
  auto job = [this, localId]() -> platform::Task<void> {
    return [](JournalRepository* self, std::string id) -> platform::Task<void> {
      auto row = co_await self->db_->loadJournalItem(id);
      if (!row || row->deleted) co_return;
      row->dirty = true;
      co_await self->db_->saveJournalItem(*row);
    }(this, localId);
  };
  co_await rowOps_.run(std::move(job));
}

platform::Task<void> JournalRepository::markItemSynced(std::string localId, std::string serverId, int64_t pushedAt) {
  auto keep = shared_from_this();
  auto job = [this, localId, serverId, pushedAt]() -> platform::Task<void> {
    return [](JournalRepository* self, std::string id, std::string sid, int64_t at) -> platform::Task<void> {
      auto row = co_await self->db_->loadJournalItem(id);
      if (!row) co_return;
      // The stamp tells whether the row is still the version that was pushed. Pushed at 100 and
      // still at 100, it becomes clean; edited to 130 meanwhile, it stays dirty and only records
      // that the server has 100.
      if (row->updatedAtMs == at) {
        row->serverId = sid;
        row->dirty = false;
        row->syncedAtMs = at;  // the server stores the version as pushed
      } else {
        // Changed during the push: stays dirty for the next one. The server holds what was pushed
        // all the same, so that version is not news to this device when the next pull brings it.
        if (row->serverId == sid && row->syncedAtMs && *row->syncedAtMs >= at) co_return;
        row->serverId = sid;
        // The seen stamp never moves back: with 120 recorded, a confirmation for 100 keeps 120.
        row->syncedAtMs = std::max(row->syncedAtMs.value_or(at), at);
      }
      co_await self->db_->saveJournalItem(*row);
    }(this, localId, serverId, pushedAt);
  };
  co_await rowOps_.run(std::move(job));
}

platform::Task<void> JournalRepository::markProfileSynced(int64_t pushedAt) {
  auto keep = shared_from_this();
  auto job = [this, pushedAt]() -> platform::Task<void> {
    return [](JournalRepository* self, int64_t at) -> platform::Task<void> {
      auto p = co_await self->db_->loadJournalProfile();
      // A profile edited during the push has another stamp and stays dirty for the next one.
      if (!p || p->updatedAtMs != at) co_return;
      p->dirty = false;
      co_await self->db_->saveJournalProfile(*p);
    }(this, pushedAt);
  };
  co_await rowOps_.run(std::move(job));
}

// Only the attachment's id is known, so the items are walked until one of them holds it. The
// result is false when none does.
platform::Task<bool> JournalRepository::markAttachmentSynced(std::string attachmentLocalId, std::string serverId) {
  auto keep = shared_from_this();
  auto items = co_await db_->loadJournalItems();
  for (const auto& item : items) {
    auto rows = co_await db_->loadJournalAttachments(item.localId);
    for (auto& a : rows) {
      if (a.localId != attachmentLocalId) continue;
      a.serverId = serverId;
      a.dirty = false;
      co_await db_->saveJournalAttachment(a);
      co_return true;
    }
  }
  co_return false;
}

// Can be called repeatedly: an existing directory is kept and its permissions are set to
// owner-only again. A file system failure throws.
std::string JournalRepository::attachmentsDir() {
  fs::path dir = fs::path(appSupportDir_) / kAttachmentsFolder;
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
  return dir.string();
}

platform::Task<JournalAttachment> JournalRepository::addAttachment(std::string fileName, std::string itemLocalId,
                                                                   std::string mimeType, std::string sourcePath) {
  auto keep = shared_from_this();
  std::string id = newPersonalVaultLocalId();
  // The file is named by the new id, not by fileName, so two attachments with the same name do not
  // overwrite each other.
  std::string dest = (fs::path(attachmentsDir()) / id).string();
  auto copy = [sourcePath, dest] { JournalAttachmentFiles::store(sourcePath, dest); };
  // The file is stored before its row is written, so a failed copy throws and leaves no row
  // pointing at a missing file. The work runs in a worker, hence the paths captured by value.
  co_await platform::runInWorker(std::move(copy));
  JournalAttachment a{id, std::nullopt, itemLocalId, dest, fileName, mimeType, journalNowMs(), true};
  JournalAttachmentRow row = journalAttachmentToRow(a);
  co_await db_->saveJournalAttachment(std::move(row));
  co_return a;
}

platform::Task<void> JournalRepository::saveProfile(JournalProfile profile) {
  auto keep = shared_from_this();
  // Always marked dirty, whatever the argument says, but the caller's stamp is kept:
  // markProfileSynced later matches on it.
  JournalProfileRow row{profile.phone, profile.address, profile.updatedAtMs, true};
  co_await db_->saveJournalProfile(std::move(row));
}

namespace {

// The dirty local row that loses to `remote`, kept as a new item of its own when it says
// something the pulled one does not (notes and checklists: a ticket's files stay with it).
std::optional<JournalItemRow> conflictCopyOf(const JournalItemRow& local, const JournalRepository::RemoteItem& remote) {
  // A deletion on either side makes no copy.
  if (local.deleted || remote.deleted) return std::nullopt;
  if (local.kind != journalKindName(JournalKind::note) && local.kind != journalKindName(JournalKind::checklist))
    return std::nullopt;
  const JournalItemContent& theirs = remote.content;
  if (local.title == theirs.title && local.body == theirs.body && local.checklistJson == theirs.checklistJson)
    return std::nullopt;
  // An edit without any text has nothing worth keeping.
  if (local.title.empty() && local.body.empty() && (local.checklistJson.empty() || local.checklistJson == "[]"))
    return std::nullopt;
  JournalItemRow copy = local;
  copy.localId = newPersonalVaultLocalId();
  // Without a server id and a seen stamp the copy is an item of its own, not a second version of
  // the original.
  copy.serverId.reset();
  copy.syncedAtMs.reset();
  copy.title = (local.title.empty() ? journalText(JournalText::untitled) : local.title) +
               journalText(JournalText::conflictCopySuffix);
  copy.dirty = true;
  return copy;
}

// The other way round: this device's edit wins, but the pulled version is one this device never
// saw (another device changed the item after this one last synced it). Pushing the local edit
// replaces it on the server, so its text stays as a copy of its own. A row that never recorded
// what it last saw (written by an older build) keeps the plain rule.
std::optional<JournalItemRow> unseenRemoteCopyOf(const JournalItemRow& local, const JournalRepository::RemoteItem& remote) {
  // Seen at 100 and pulled at 150, the remote version is news; pulled at 100 it is what this
  // device already had.
  if (!local.syncedAtMs || remote.remoteUpdatedAtMs <= *local.syncedAtMs) return std::nullopt;
  if (local.deleted || remote.deleted) return std::nullopt;
  if (remote.kind != JournalKind::note && remote.kind != JournalKind::checklist) return std::nullopt;
  const JournalItemContent& theirs = remote.content;
  if (local.title == theirs.title && local.body == theirs.body && local.checklistJson == theirs.checklistJson)
    return std::nullopt;
  if (theirs.title.empty() && theirs.body.empty() && (theirs.checklistJson.empty() || theirs.checklistJson == "[]"))
    return std::nullopt;
  // Built from an empty row rather than from the local one, so no server id, ticket date or seen
  // stamp slips in.
  JournalItemRow copy;
  copy.localId = newPersonalVaultLocalId();
  copy.kind = std::string(journalKindName(remote.kind));
  copy.title = (theirs.title.empty() ? journalText(JournalText::untitled) : theirs.title) +
               journalText(JournalText::conflictCopySuffix);
  copy.body = theirs.body;
  copy.checklistJson = theirs.checklistJson;
  copy.ticketCategory = theirs.ticketCategory;
  copy.updatedAtMs = remote.remoteUpdatedAtMs;
  copy.dirty = true;
  return copy;
}

}  // namespace

// Decides every pulled item against the dirty rows loaded once at the start, gathers the resulting
// rows and saves them in a single call.
platform::Task<void> JournalRepository::applyRemoteItems(std::vector<RemoteItem> items) {
  auto keep = shared_from_this();
  // Shared so that copying the job does not copy the whole batch.
  auto shared = std::make_shared<std::vector<RemoteItem>>(std::move(items));
  auto job = [this, shared]() -> platform::Task<void> {
    return [](JournalRepository* self, std::shared_ptr<std::vector<RemoteItem>> items) -> platform::Task<void> {
      // Only a dirty local copy can win over a pulled one.
      std::map<std::string, JournalItemRow> dirty;
      for (auto& row : co_await self->db_->loadDirtyJournalItems()) dirty.emplace(row.localId, std::move(row));
      std::vector<JournalItemRow> writes;
      writes.reserve(items->size());
      for (auto& remote : *items) {
        JournalItemContent& content = remote.content;
        const std::optional<int64_t> pulledDate = content.ticketDateMs;
        // A dirty edit at 200 wins over a pulled 150 and also over an equal 200; a pulled 250
        // replaces it.
        if (auto stored = dirty.find(remote.localId);
            stored != dirty.end() && stored->second.updatedAtMs >= remote.remoteUpdatedAtMs) {
          // The local edit wins; it only takes a ticket date it lacks.
          auto& local = stored->second;
          bool changed = false;
          if (auto copy = unseenRemoteCopyOf(local, remote)) {
            writes.push_back(std::move(*copy));
            local.syncedAtMs = remote.remoteUpdatedAtMs;  // seen now: the next pull copies it no more
            changed = true;
          }
          // The row's own stamp is not raised, so filling in the date does not make the edit look
          // newer.
          if (remote.kind == JournalKind::ticket && !local.ticketDateMs && pulledDate) {
            local.ticketDateMs = pulledDate;
            if (remote.serverId) local.serverId = remote.serverId;
            changed = true;
          }
          // A copy is queued because the map entry stays: a second version of the same item later
          // in the batch is compared with the updated row. It is still dirty and waits for its
          // push.
          if (changed) writes.push_back(local);
          continue;
        }
        if (auto stored = dirty.find(remote.localId); stored != dirty.end()) {
          // A newer edit from elsewhere wins, as the server keeps it; the text this device typed
          // and never got to the server stays beside it as a copy, not lost without a word.
          if (auto copy = conflictCopyOf(stored->second, remote)) writes.push_back(std::move(*copy));
          // The edit has lost, so a later entry for the same id must not be measured against it
          // again.
          dirty.erase(stored);
        }
        // Reached for clean, unknown and beaten rows alike. No stamp is compared for a clean row,
        // so the pulled version replaces it even when its stamp is older.
        JournalItemRow row;
        row.localId = remote.localId;
        row.serverId = remote.serverId;
        row.kind = std::string(journalKindName(remote.kind));
        row.title = std::move(content.title);
        row.body = std::move(content.body);
        row.checklistJson = std::move(content.checklistJson);
        row.ticketCategory = std::move(content.ticketCategory);
        row.ticketDateMs = pulledDate;
        row.updatedAtMs = remote.remoteUpdatedAtMs;
        row.deleted = remote.deleted;
        row.dirty = false;
        row.syncedAtMs = remote.remoteUpdatedAtMs;
        writes.push_back(std::move(row));
      }
      if (!writes.empty()) co_await self->db_->saveJournalItems(std::move(writes));
    }(this, shared);
  };
  co_await rowOps_.run(std::move(job));
}

platform::Task<void> JournalRepository::applyRemoteProfile(std::string phone, std::string address, int64_t remoteAt) {
  auto keep = shared_from_this();
  auto job = [=, this]() -> platform::Task<void> {
    return [](JournalRepository* self, std::string phone, std::string address, int64_t at) -> platform::Task<void> {
      auto p = co_await self->db_->loadJournalProfile();
      // Only a strictly older pull is turned away: against a dirty profile at 200, a pulled 199 is
      // ignored and a pulled 200 replaces it. Items settle a tie the other way, for the local
      // edit.
      if (p && p->dirty && at < p->updatedAtMs) co_return;
      JournalProfileRow row{phone, address, at, false};
      co_await self->db_->saveJournalProfile(std::move(row));
    }(this, phone, address, remoteAt);
  };
  co_await rowOps_.run(std::move(job));
}

// The deleted flag is not looked at here; the answer rests on which rows loadJournalItems returns.
platform::Task<bool> JournalRepository::hasLiveItems() {
  auto keep = shared_from_this();
  auto rows = co_await db_->loadJournalItems();
  co_return !rows.empty();
}

}  // namespace vantrel
