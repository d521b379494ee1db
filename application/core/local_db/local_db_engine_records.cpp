// LocalDbEngine, the records beside the chat: the journal, the personal vault, the pet-health
// cache and the record of the build installed before an update.
#include "application/core/local_db/local_db_engine.h"

#include <stdexcept>
#include <string>

#include "application/core/local_crypto/chat_local_crypto.h"
#include "application/core/local_db/local_db_engine_support.h"
#include "application/core/local_db/sqlite_database.h"
#include "platform/json/bounded_json.h"

namespace vantrel {

namespace {

using Json = nlohmann::json;
using local_db_detail::decodeJson;
using local_db_detail::decodeObject;
using local_db_detail::logged;
using local_db_detail::silent;

// One result row keyed by column name, as the record readers take it.
Json rowMap(SqliteStatement& st) {
  // Null is tested first, then integer, and anything else is taken as text, so fromMap and fromRow
  // meet only null, integers and strings.
  Json row = Json::object();
  for (int c = 0; c < st.columnCount(); ++c) {
    if (st.isNull(c))
      row[st.columnName(c)] = nullptr;
    else if (st.isInteger(c))
      row[st.columnName(c)] = st.integer(c);
    else
      row[st.columnName(c)] = st.text(c);
  }
  return row;
}

}  // namespace

// ---- journal

// Journal rows are sealed at rest like the chat cache: an item's content (title, body,
// checklist, category and date) travels as one sealed JSON text in `body`, with the other content
// columns left at their defaults; an attachment's path, name and type and the profile's phone and
// address are sealed in place. Rows written without a sealer stay as written, and so do rows with
// edits not yet pushed while the key is provisional (as unsent chat work): sealed under a key that
// dies with this run, they would be purged in the run that has the real key, before they reach
// the server. That run seals them (purgeUnreadableSealedRows).
namespace {
// These keys must match what toMap writes and openJournalRow reads back; one changed here alone
// would leave that field at its default when a sealed row is read.
constexpr const char* kSealedItemKeys[] = {"title", "body", "checklistJson", "ticketCategory", "ticketDateMs"};
}

// A body without the seal means the row was stored in clear, so it passes as it is. False means
// the content cannot be had, and loadRows leaves the row out.
bool LocalDbEngine::openJournalRow(JournalItemRow& row) const {
  if (!isSealed(row.body)) return true;
  auto text = tryOpen(row.body);
  if (!text) return false;
  Json fields = platform::json::tryParse(*text).value_or(nullptr);
  if (!fields.is_object()) return false;
  row.title = fields.value("title", "");
  row.body = fields.value("body", "");
  row.checklistJson = fields.value("checklistJson", "[]");
  row.ticketCategory = fields.value("ticketCategory", "other");
  auto d = fields.find("ticketDateMs");
  row.ticketDateMs = d != fields.end() && d->is_number_integer() ? std::optional<int64_t>(d->get<int64_t>()) : std::nullopt;
  return true;
}

bool LocalDbEngine::openJournalRow(JournalAttachmentRow& row) const {
  // The fields are replaced one after the other, so on false the earlier ones may be open and the
  // failing one still sealed: the row must then be dropped, as loadRows does.
  for (std::string* field : {&row.localPath, &row.fileName, &row.mimeType}) {
    auto text = tryOpen(*field);
    if (!text) return false;
    *field = std::move(*text);
  }
  return true;
}

// Row picks both fromMap and the openJournalRow overload. The SQL needs one placeholder when arg
// is given and none otherwise.
template <class Row>
std::vector<Row> LocalDbEngine::loadRows(const std::string& sql, const std::optional<std::string>& arg) {
  std::vector<Row> out;
  auto st = db_->prepare(sql);
  if (arg) st.bind(1, *arg);
  while (st.step()) {
    Row row = Row::fromMap(rowMap(st));
    // A row sealed under a key this run does not hold is left out (the purge removes it).
    if (openJournalRow(row)) out.push_back(std::move(row));
  }
  return out;
}

std::vector<JournalItemRow> LocalDbEngine::loadJournalItems() {
  return logged("loadJournalItems", std::vector<JournalItemRow>(), [&] {
    return loadRows<JournalItemRow>("SELECT * FROM journal_items WHERE deleted = 0 ORDER BY updatedAtMs DESC",
                                    std::nullopt);
  });
}

// Finds the item even when it is marked deleted; a row that cannot be opened gives nullopt, like
// an id with no row.
std::optional<JournalItemRow> LocalDbEngine::loadJournalItem(const std::string& localId) {
  return silent(std::optional<JournalItemRow>(), [&]() -> std::optional<JournalItemRow> {
    auto rows = loadRows<JournalItemRow>("SELECT * FROM journal_items WHERE localId = ? LIMIT 1", localId);
    if (rows.empty()) return std::nullopt;
    return rows.front();
  });
}

// Items marked deleted are included, so a deletion not yet sent is returned too.
std::vector<JournalItemRow> LocalDbEngine::loadDirtyJournalItems() {
  return silent(std::vector<JournalItemRow>(), [&] {
    return loadRows<JournalItemRow>("SELECT * FROM journal_items WHERE dirty = 1", std::nullopt);
  });
}

void LocalDbEngine::saveJournalItem(const JournalItemRow& row) {
  logged("saveJournalItem", [&] { writeJournalItem(row); });
}

// Commit is reached only when every row was written. writeJournalItem is called directly so that a
// failing row ends the batch instead of being handled on its own.
void LocalDbEngine::saveJournalItems(const std::vector<JournalItemRow>& rows) {
  logged("saveJournalItems", [&] {
    SqliteTransaction tx(*db_);
    for (const auto& row : rows) writeJournalItem(row);
    tx.commit();
  });
}

// Chooses between the sealed and the clear form and writes the row whole. A dirty row is written
// clear while keyMayComeBack holds, a clean row is sealed even then, and without a sealer both
// stay clear.
void LocalDbEngine::writeJournalItem(const JournalItemRow& row) {
  // Taken from row, not from stored: the sealed form below leaves deleted and dirty at their
  // defaults, so both flags are bound from this map.
  Json m = row.toMap();
  JournalItemRow stored = row;
  if (sealer_ && !(row.dirty && keyMayComeBack())) {
    Json fields = Json::object();
    for (const char* k : kSealedItemKeys) fields[k] = m[k];
    // Only ids, kind and times go beside the sealed body; a content field set here too would stand
    // readable in its own column.
    stored = JournalItemRow{.localId = row.localId, .serverId = row.serverId, .kind = row.kind,
                            .body = seal(fields.dump()), .updatedAtMs = row.updatedAtMs,
                            .syncedAtMs = row.syncedAtMs};
  }
  auto st = db_->prepare(
      "INSERT OR REPLACE INTO journal_items (localId, serverId, kind, title, body, checklistJson, ticketCategory,"
      " ticketDateMs, updatedAtMs, deleted, dirty, syncedAtMs) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  st.bind(1, stored.localId)
      .bind(2, stored.serverId)
      .bind(3, stored.kind)
      .bind(4, stored.title)
      .bind(5, stored.body)
      .bind(6, stored.checklistJson)
      .bind(7, stored.ticketCategory)
      .bind(8, stored.ticketDateMs)
      .bind(9, row.updatedAtMs)
      .bind(10, m["deleted"].get<int64_t>())
      .bind(11, m["dirty"].get<int64_t>())
      .bind(12, row.syncedAtMs)
      .run();
}

// Loads and saves again the unsent rows that were written in clear: the save seals them now that
// the key is settled, and dirty is carried along, so the edit still counts as unsent. With a
// provisional key or no sealer the same clear rows would be written back.
void LocalDbEngine::sealClearJournalEdits() {
  if (!sealer_ || keyMayComeBack()) return;
  // The ids are collected before anything is written, so no query is still walking a table while
  // the saves replace rows in it.
  auto clearIds = [&](const std::string& sql) {
    std::vector<std::string> ids;
    auto st = db_->prepare(sql);
    st.bind(1, static_cast<int64_t>(ChatLocalCrypto::kPrefix.size())).bind(2, std::string(ChatLocalCrypto::kPrefix));
    while (st.step()) ids.push_back(st.text(0));
    return ids;
  };
  // An item with a title and an empty body is found too, as the empty text differs from the
  // prefix. Once sealed, the row no longer matches, so a repeated call passes it by.
  for (const auto& id : clearIds("SELECT localId FROM journal_items WHERE dirty = 1 AND substr(body, 1, ?) <> ?")) {
    auto rows = loadRows<JournalItemRow>("SELECT * FROM journal_items WHERE localId = ?", id);
    if (!rows.empty()) saveJournalItem(rows.front());
  }
  for (const auto& id : clearIds(
           "SELECT localId FROM journal_attachments WHERE dirty = 1 AND localPath <> '' AND substr(localPath, 1, ?) <> ?")) {
    auto rows = loadRows<JournalAttachmentRow>("SELECT * FROM journal_attachments WHERE localId = ?", id);
    if (!rows.empty()) saveJournalAttachment(rows.front());
  }
  // In SQL || joins the two texts, so the test reads phone, or address when phone is empty. The
  // profile is a single row, so only whether an id came back matters.
  if (!clearIds("SELECT id FROM journal_profile WHERE dirty = 1 AND phone || address <> '' AND"
                " substr(phone || address, 1, ?) <> ?")
           .empty())
    if (auto profile = loadJournalProfile()) saveJournalProfile(*profile);
}

std::vector<JournalAttachmentRow> LocalDbEngine::loadJournalAttachments(const std::string& itemLocalId) {
  return silent(std::vector<JournalAttachmentRow>(), [&] {
    return loadRows<JournalAttachmentRow>(
        "SELECT * FROM journal_attachments WHERE itemLocalId = ? ORDER BY updatedAtMs DESC", itemLocalId);
  });
}

std::vector<JournalAttachmentRow> LocalDbEngine::loadAllJournalAttachments() {
  return silent(std::vector<JournalAttachmentRow>(), [&] {
    return loadRows<JournalAttachmentRow>("SELECT * FROM journal_attachments ORDER BY updatedAtMs DESC", std::nullopt);
  });
}

std::vector<JournalAttachmentRow> LocalDbEngine::loadDirtyJournalAttachments() {
  return silent(std::vector<JournalAttachmentRow>(), [&] {
    return loadRows<JournalAttachmentRow>("SELECT * FROM journal_attachments WHERE dirty = 1", std::nullopt);
  });
}

// The ids stay in clear because queries look rows up by them: loadJournalAttachments filters on
// itemLocalId, sealClearJournalEdits on localId.
void LocalDbEngine::saveJournalAttachment(const JournalAttachmentRow& row) {
  logged("saveJournalAttachment", [&] {
    db_->prepare(
           "INSERT OR REPLACE INTO journal_attachments (localId, serverId, itemLocalId, localPath, fileName, mimeType,"
           " updatedAtMs, dirty) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, row.localId)
        .bind(2, row.serverId)
        .bind(3, row.itemLocalId)
        .bind(4, row.dirty ? sealUnsent(row.localPath) : seal(row.localPath))
        .bind(5, row.dirty ? sealUnsent(row.fileName) : seal(row.fileName))
        .bind(6, row.dirty ? sealUnsent(row.mimeType) : seal(row.mimeType))
        .bind(7, row.updatedAtMs)
        .bind(8, int64_t{row.dirty ? 1 : 0})
        .run();
  });
}

// A profile never saved comes back as a default one, not as nullopt; nullopt is only the fallback
// handed to logged.
std::optional<JournalProfileRow> LocalDbEngine::loadJournalProfile() {
  return logged("loadJournalProfile", std::optional<JournalProfileRow>(), [&]() -> std::optional<JournalProfileRow> {
    auto st = db_->prepare("SELECT phone, address, updatedAtMs, dirty FROM journal_profile WHERE id = 1 LIMIT 1");
    JournalProfileRow p;
    if (!st.step()) return p;
    // Both texts are opened before either is stored in p, so a profile with one unreadable half is
    // returned wholly empty rather than half filled.
    auto phone = tryOpen(st.text(0));
    auto address = tryOpen(st.text(1));
    // Sealed under a key this run does not hold: read as never set, so the pull fills it again.
    if (!phone || !address) return p;
    p.phone = std::move(*phone);
    p.address = std::move(*address);
    p.updatedAtMs = st.optInteger(2).value_or(0);
    p.dirty = st.isInteger(3) && st.integer(3) == 1;
    return p;
  });
}

// The fixed id 1 keeps the table at one row, so each save must carry both phone and address, even
// when only one changed.
void LocalDbEngine::saveJournalProfile(const JournalProfileRow& row) {
  logged("saveJournalProfile", [&] {
    db_->prepare("INSERT OR REPLACE INTO journal_profile (id, phone, address, updatedAtMs, dirty) VALUES (1, ?, ?, ?, ?)")
        .bind(1, row.dirty ? sealUnsent(row.phone) : seal(row.phone))
        .bind(2, row.dirty ? sealUnsent(row.address) : seal(row.address))
        .bind(3, row.updatedAtMs)
        .bind(4, int64_t{row.dirty ? 1 : 0})
        .run();
  });
}

std::optional<std::string> LocalDbEngine::journalSyncMeta(const std::string& key) {
  return silent(std::optional<std::string>(), [&]() -> std::optional<std::string> {
    auto st = db_->prepare("SELECT value FROM journal_sync_meta WHERE key = ?");
    st.bind(1, key);
    if (!st.step()) return std::nullopt;
    return st.optText(0);
  });
}

void LocalDbEngine::setJournalSyncMeta(const std::string& key, const std::string& value) {
  logged("setJournalSyncMeta", [&] {
    db_->prepare("INSERT OR REPLACE INTO journal_sync_meta (key, value) VALUES (?, ?)").bind(1, key).bind(2, value).run();
  });
}

// ---- personal vault

std::vector<LocalDbEngine::Json> LocalDbEngine::loadVaultItems(const char* op, const std::string& sql) {
  return logged(op, std::vector<Json>(), [&] {
    std::vector<Json> out;
    auto st = db_->prepare(sql);
    while (st.step()) {
      auto text = tryOpen(st.text(0));
      if (!text) continue;  // unreadable with this key; kept
      out.push_back(decodeObject(*text));
    }
    return out;
  });
}

// There is no filter on deleted, so items marked deleted are returned as well and can be told by
// the flag in their JSON.
std::vector<LocalDbEngine::Json> LocalDbEngine::loadPersonalVaultItems() {
  return loadVaultItems("loadPersonalVaultItems", "SELECT json FROM personal_vault_items ORDER BY createdAtMs DESC");
}

std::vector<LocalDbEngine::Json> LocalDbEngine::loadDirtyPersonalVaultItems() {
  return loadVaultItems("loadDirtyPersonalVaultItems", "SELECT json FROM personal_vault_items WHERE dirty = 1");
}

void LocalDbEngine::upsertPersonalVaultItem(const Json& item) {
  if (!item.is_array()) {
    logged("upsertPersonalVaultItem", [&] { writePersonalVaultItem(item); });
    return;
  }
  logged("upsertPersonalVaultItem", [&] {
    // A batch in one transaction: a commit per row is what made a long sync page crawl.
    SqliteTransaction tx(*db_);
    for (const auto& row : item) {
      // A bad row is logged and passed over without stopping the commit: of three rows where the
      // second has no id, the first and third are stored.
      try {
        writePersonalVaultItem(row);
      } catch (const std::exception& e) {
        local_db_detail::logFailure("upsertPersonalVaultItem", e);  // that row only
      }
    }
    tx.commit();
  });
}

// Everything is checked before the statement runs, so a refused item leaves the stored one as it
// was. Times and flags are copied into columns because the JSON is sealed and a query can neither
// sort nor filter on its content.
void LocalDbEngine::writePersonalVaultItem(const Json& item) {
  if (!item.is_object()) throw std::runtime_error("vault item is not an object");
  auto idIt = item.find("id");
  if (idIt == item.end() || !idIt->is_string()) throw std::runtime_error("vault item without id");
  auto cIt = item.find("createdAt");
  if (cIt == item.end() || !cIt->is_string()) throw std::runtime_error("vault item without createdAt");
  auto createdAtMs = parseIsoTimeMs(cIt->get_ref<const std::string&>());
  if (!createdAtMs) throw std::runtime_error("vault item with an unreadable createdAt");
  auto uIt = item.find("updatedAtMs");
  // Without an integer updatedAtMs the creation time is used: an item created at 1000 with
  // updatedAtMs given as the string "2000" gets 1000.
  int64_t updatedAtMs = uIt != item.end() && uIt->is_number_integer() ? uIt->get<int64_t>() : *createdAtMs;
  // Only a JSON true gives 1. A missing key, null, the number 1 and the string "true" all give 0.
  auto flag = [&](const char* k) {
    auto it = item.find(k);
    return int64_t{it != item.end() && it->is_boolean() && it->get<bool>() ? 1 : 0};
  };
  db_->prepare(
         "INSERT OR REPLACE INTO personal_vault_items (id, json, createdAtMs, updatedAtMs, dirty, deleted)"
         " VALUES (?, ?, ?, ?, ?, ?)")
      .bind(1, idIt->get<std::string>())
      .bind(2, seal(item.dump()))
      .bind(3, *createdAtMs)
      .bind(4, updatedAtMs)
      .bind(5, flag("dirty"))
      .bind(6, flag("deleted"))
      .run();
}

void LocalDbEngine::deletePersonalVaultItem(const std::string& id) {
  logged("deletePersonalVaultItem",
         [&] { db_->prepare("DELETE FROM personal_vault_items WHERE id = ?").bind(1, id).run(); });
}

std::optional<std::string> LocalDbEngine::personalVaultSyncMeta() {
  return logged("personalVaultSyncMeta", std::optional<std::string>(), [&]() -> std::optional<std::string> {
    auto st = db_->prepare("SELECT value FROM personal_vault_sync_meta WHERE key = 'lastSyncMs'");
    if (!st.step()) return std::nullopt;
    return st.optText(0);
  });
}

// One fixed key, so each call replaces the last value; personalVaultSyncMeta reads the same key,
// and the two literals must stay alike.
void LocalDbEngine::setPersonalVaultSyncMeta(const std::string& value) {
  logged("setPersonalVaultSyncMeta", [&] {
    db_->prepare("INSERT OR REPLACE INTO personal_vault_sync_meta (key, value) VALUES ('lastSyncMs', ?)")
        .bind(1, value)
        .run();
  });
}

// The sync mark goes with the items: left behind, it would speak of a sync whose items are no
// longer stored.
void LocalDbEngine::clearPersonalVault() {
  logged("clearPersonalVault", [&] {
    db_->exec("DELETE FROM personal_vault_items");
    db_->exec("DELETE FROM personal_vault_sync_meta");
  });
}

// ---- pet-health cache

std::optional<VetraneCacheEntry> LocalDbEngine::loadVetraneCache(const std::string& key) {
  // An entry comes back however old it is, with the time it was saved, so judging its age is up to
  // the caller.
  return logged("loadVetraneCache", std::optional<VetraneCacheEntry>(), [&]() -> std::optional<VetraneCacheEntry> {
    auto st = db_->prepare("SELECT json, updatedAtMs FROM vetrane_cache WHERE key = ?");
    st.bind(1, key);
    if (!st.step()) return std::nullopt;
    if (!st.isInteger(1)) throw std::runtime_error("updatedAtMs is not an integer");
    return VetraneCacheEntry{decodeJson(st.text(0)), st.integer(1)};
  });
}

void LocalDbEngine::saveVetraneCache(const std::string& key, const Json& value, int64_t nowMs) {
  logged("saveVetraneCache", [&] {
    db_->prepare("INSERT OR REPLACE INTO vetrane_cache (key, json, updatedAtMs) VALUES (?, ?, ?)")
        .bind(1, key)
        .bind(2, value.dump())
        .bind(3, nowMs)
        .run();
  });
}

void LocalDbEngine::clearVetraneCache() {
  logged("clearVetraneCache", [&] { db_->exec("DELETE FROM vetrane_cache"); });
}

// ---- update record

std::optional<StoredInstallRelease> LocalDbEngine::loadPreUpdateRelease(const std::string& platform) {
  return logged("loadPreUpdateRelease", std::optional<StoredInstallRelease>(),
                [&]() -> std::optional<StoredInstallRelease> {
                  auto st = db_->prepare("SELECT * FROM app_update_previous WHERE platform = ? LIMIT 1");
                  st.bind(1, platform);
                  if (!st.step()) return std::nullopt;
                  return StoredInstallRelease::fromRow(rowMap(st));
                });
}

// Keeps one record per platform, the newest replacing the one before. Label, platform and version
// are all strings and their order here differs from the column order, so a swapped argument or
// bind would still compile.
void LocalDbEngine::savePreUpdateRelease(int64_t buildNumber, const std::string& label, const std::string& platform,
                                         const std::string& version, int64_t nowMs) {
  logged("savePreUpdateRelease", [&] {
    db_->prepare(
           "INSERT OR REPLACE INTO app_update_previous (platform, version, buildNumber, label, savedAtMs)"
           " VALUES (?, ?, ?, ?, ?)")
        .bind(1, platform)
        .bind(2, version)
        .bind(3, buildNumber)
        .bind(4, label)
        .bind(5, nowMs)
        .run();
  });
}

}  // namespace vantrel
