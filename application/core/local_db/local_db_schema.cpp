#include "application/core/local_db/local_db_schema.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "application/core/local_db/local_db_log.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

void createV1(SqliteDatabase& db) {
  db.exec(
      "CREATE TABLE snapshots (key TEXT PRIMARY KEY, json TEXT NOT NULL);"
      "CREATE TABLE messages (id TEXT PRIMARY KEY, conversationId TEXT NOT NULL, createdAtMs INTEGER NOT NULL,"
      " json TEXT NOT NULL);"
      "CREATE INDEX idx_messages_conv ON messages (conversationId, createdAtMs DESC);");
}

void createV2(SqliteDatabase& db) {
  db.exec(
      "CREATE TABLE IF NOT EXISTS outbox (id TEXT PRIMARY KEY, conversationId TEXT NOT NULL,"
      " payloadJson TEXT NOT NULL, createdAtMs INTEGER NOT NULL, attempts INTEGER NOT NULL DEFAULT 0,"
      " lastError TEXT);"
      "CREATE INDEX IF NOT EXISTS idx_outbox_conv ON outbox (conversationId, createdAtMs ASC);"
      "CREATE TABLE IF NOT EXISTS drafts (conversationId TEXT PRIMARY KEY, text TEXT NOT NULL DEFAULT '',"
      " replyToId TEXT, editingId TEXT, updatedAtMs INTEGER NOT NULL);");
}

void createV3(SqliteDatabase& db) {
  db.exec(
      "CREATE TABLE IF NOT EXISTS app_update_previous (platform TEXT PRIMARY KEY, version TEXT NOT NULL,"
      " buildNumber INTEGER NOT NULL, label TEXT NOT NULL, savedAtMs INTEGER NOT NULL);");
}

void createV4(SqliteDatabase& db) {
  db.exec(
      "CREATE TABLE IF NOT EXISTS journal_profile (id INTEGER PRIMARY KEY CHECK (id = 1),"
      " phone TEXT NOT NULL DEFAULT '', address TEXT NOT NULL DEFAULT '',"
      " updatedAtMs INTEGER NOT NULL DEFAULT 0, dirty INTEGER NOT NULL DEFAULT 0);"
      "CREATE TABLE IF NOT EXISTS journal_items (localId TEXT PRIMARY KEY, serverId TEXT, kind TEXT NOT NULL,"
      " title TEXT NOT NULL DEFAULT '', body TEXT NOT NULL DEFAULT '', checklistJson TEXT NOT NULL DEFAULT '[]',"
      " ticketCategory TEXT NOT NULL DEFAULT 'other', updatedAtMs INTEGER NOT NULL,"
      " deleted INTEGER NOT NULL DEFAULT 0, dirty INTEGER NOT NULL DEFAULT 0);"
      "CREATE INDEX IF NOT EXISTS idx_journal_items_kind ON journal_items (kind, updatedAtMs DESC);"
      "CREATE TABLE IF NOT EXISTS journal_attachments (localId TEXT PRIMARY KEY, serverId TEXT,"
      " itemLocalId TEXT NOT NULL, localPath TEXT NOT NULL, fileName TEXT NOT NULL, mimeType TEXT NOT NULL,"
      " updatedAtMs INTEGER NOT NULL, dirty INTEGER NOT NULL DEFAULT 0);"
      "CREATE INDEX IF NOT EXISTS idx_journal_attach_item ON journal_attachments (itemLocalId);"
      "CREATE TABLE IF NOT EXISTS journal_sync_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);");
}

void createV5(SqliteDatabase& db) {
  try {
    db.exec("ALTER TABLE journal_items ADD COLUMN ticketDateMs INTEGER");
  } catch (const SqliteError&) {
    // The column is already there.
  }
}

void createV6(SqliteDatabase& db) {
  db.exec(
      "CREATE TABLE IF NOT EXISTS vetrane_cache (key TEXT PRIMARY KEY, json TEXT NOT NULL,"
      " updatedAtMs INTEGER NOT NULL);");
}

void createV8(SqliteDatabase& db) {
  db.exec(
      "CREATE TABLE IF NOT EXISTS personal_vault_items (id TEXT PRIMARY KEY, json TEXT NOT NULL,"
      " createdAtMs INTEGER NOT NULL, updatedAtMs INTEGER NOT NULL, dirty INTEGER NOT NULL DEFAULT 0,"
      " deleted INTEGER NOT NULL DEFAULT 0);"
      "CREATE INDEX IF NOT EXISTS idx_personal_vault_updated ON personal_vault_items (updatedAtMs DESC);"
      "CREATE TABLE IF NOT EXISTS personal_vault_sync_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);");
}

// Lists kept one row per element (the conversation list): a change writes its own rows, not the
// whole list. A key listed in snapshot_row_lists is stored here (an empty list has no rows); its
// old whole-list value in `snapshots` is converted on its first read. held_outbox: unsent messages
// of an account signed out by the server (a refused refresh), kept for its next sign-in.
void createV9(SqliteDatabase& db) {
  db.exec(
      "CREATE TABLE IF NOT EXISTS held_outbox (id TEXT PRIMARY KEY, accountId TEXT NOT NULL,"
      " conversationId TEXT NOT NULL, payloadJson TEXT NOT NULL, createdAtMs INTEGER NOT NULL,"
      " attempts INTEGER NOT NULL DEFAULT 0, lastError TEXT);"
      "CREATE INDEX IF NOT EXISTS idx_held_outbox_account ON held_outbox (accountId, createdAtMs ASC);"
      "CREATE TABLE IF NOT EXISTS snapshot_rows (key TEXT NOT NULL, id TEXT NOT NULL, pos INTEGER NOT NULL,"
      " json TEXT NOT NULL, PRIMARY KEY (key, id));"
      "CREATE INDEX IF NOT EXISTS idx_snapshot_rows_pos ON snapshot_rows (key, pos);"
      "CREATE TABLE IF NOT EXISTS snapshot_row_lists (key TEXT PRIMARY KEY);");
}

// syncedAtMs: the server's version of a journal item this device last saw (pulled or pushed), so
// a local edit that wins over a pulled one can tell whether that one was new to this device.
void createV10(SqliteDatabase& db) {
  try {
    db.exec("ALTER TABLE journal_items ADD COLUMN syncedAtMs INTEGER");
  } catch (const SqliteError&) {
    // The column is already there.
  }
}

struct Step {
  int number;
  void (*run)(SqliteDatabase&);
};
constexpr Step kSteps[] = {{1, createV1}, {2, createV2}, {3, createV3}, {4, createV4},
                           {5, createV5}, {6, createV6}, {8, createV8}, {9, createV9}, {10, createV10}};

// Checks that the file is a readable SQLite database; throws SqliteError when it is not.
void checkIntegrity(SqliteDatabase& db) {
  auto st = db.prepareUncached("PRAGMA quick_check(1)");
  std::string verdict = st.step() ? st.text(0) : "no answer";
  if (verdict != "ok") throw SqliteError(11 /* SQLITE_CORRUPT */, "quick_check: " + verdict);
}

void configure(SqliteDatabase& db) {
  db.exec("PRAGMA journal_mode = WAL");
  db.exec("PRAGMA synchronous = NORMAL");
}

void migrate(SqliteDatabase& db, LocalDbOpenResult& result) {
  int v = db.userVersion();
  result.foundVersion = v;
  if (v == kLocalDbSchemaVersion) return;
  if (v > kLocalDbSchemaVersion) {
    // A newer build wrote this file. Recording ours would make that build run its own upgrade steps
    // again later, so the file keeps its version and is used as it is.
    result.newerThanKnown = true;
    localDbLog("LocalDb: database version " + std::to_string(v) + " is newer than " +
               std::to_string(kLocalDbSchemaVersion) +
               "; opened read-compatible (no migration, version left unchanged)");
    return;
  }
  SqliteTransaction tx(db);
  for (const Step& s : kSteps) {
    // A new file runs every step; an older one the steps above its version.
    if (v == 0 || s.number > v) {
      if (v != 0 && s.number == 1) continue;
      s.run(db);
      result.stepsRun.push_back(s.number);
    }
  }
  db.setUserVersion(kLocalDbSchemaVersion);
  tx.commit();
}

std::string timestampSuffix() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

struct SalvagedRows {
  std::map<std::string, std::vector<std::optional<std::string>>> outbox;  // id -> columns
  std::map<std::string, std::vector<std::optional<std::string>>> drafts;
  std::vector<std::string> problems;
};

// Reads what it can of one table of a damaged file: forwards until the first error, then
// backwards from the end, so rows on both sides of a bad page survive.
void salvageTable(SqliteDatabase& db, const std::string& table, const std::string& columns, int ncols,
                  std::map<std::string, std::vector<std::optional<std::string>>>& into,
                  std::vector<std::string>& problems) {
  bool complete = false;
  std::optional<std::string> problem;
  for (const char* order : {"ASC", "DESC"}) {
    try {
      auto st = db.prepareUncached("SELECT " + columns + " FROM " + table + " ORDER BY rowid " + order);
      while (st.step()) {
        std::vector<std::optional<std::string>> row;
        for (int c = 0; c < ncols; ++c) row.push_back(st.isNull(c) ? std::nullopt : st.optText(c));
        if (row[0]) into.emplace(*row[0], std::move(row));
      }
      complete = true;
    } catch (const std::exception& e) {
      if (!problem) problem = table + ": " + e.what();
    }
    if (complete) break;
  }
  if (problem && !complete) problems.push_back(*problem);
}

constexpr const char* kOutboxColumns = "id, conversationId, payloadJson, createdAtMs, attempts, lastError";
constexpr const char* kDraftColumns = "conversationId, text, replyToId, editingId, updatedAtMs";

SalvagedRows salvage(const std::string& path) {
  SalvagedRows s;
  try {
    SqliteDatabase db(path, SqliteDatabase::Mode::ReadOnly);
    // Lets SQLite read a file shorter than its header says (a truncated file) instead of
    // refusing it outright; the connection is read-only, so nothing is written through it.
    db.exec("PRAGMA writable_schema = ON");
    salvageTable(db, "outbox", kOutboxColumns, 6, s.outbox, s.problems);
    salvageTable(db, "drafts", kDraftColumns, 5, s.drafts, s.problems);
  } catch (const std::exception& e) {
    s.problems.push_back(std::string("open: ") + e.what());
  }
  return s;
}

void restore(SqliteDatabase& db, const SalvagedRows& s, LocalDbOpenResult& result) {
  SqliteTransaction tx(db);
  auto ins = [&](const std::string& sql, const std::vector<std::optional<std::string>>& row) {
    auto st = db.prepare(sql);
    for (size_t i = 0; i < row.size(); ++i) st.bind(static_cast<int>(i + 1), row[i]);
    st.run();
    return db.changes() > 0;
  };
  for (const auto& [id, row] : s.outbox) {
    try {
      // Columns come back as text; SQLite's INTEGER affinity turns the numbers back.
      if (ins("INSERT OR IGNORE INTO outbox (" + std::string(kOutboxColumns) + ") VALUES (?, ?, ?, ?, ?, ?)", row))
        ++result.salvagedOutboxRows;
    } catch (const std::exception&) {
      // A row damaged in a NOT NULL column; reported through the count.
    }
  }
  for (const auto& [id, row] : s.drafts) {
    try {
      if (ins("INSERT OR IGNORE INTO drafts (" + std::string(kDraftColumns) + ") VALUES (?, ?, ?, ?, ?)", row))
        ++result.salvagedDrafts;
    } catch (const std::exception&) {
    }
  }
  tx.commit();
}

std::int64_t unixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// How often a start reads every page although the last close left the file as it found it:
// damage that changes no size or time (a failing disk) is still found within a week.
constexpr std::int64_t kWholeCheckAtLeastEvery = 7 * 24 * 3600;

std::string closeNotePath(const std::string& path) { return path + ".closed"; }

// What a close note compares: the same file (device and inode), size and modification time.
struct FileLook {
  std::uint64_t device = 0, inode = 0;
  std::int64_t size = 0, modifiedNs = 0;
  bool operator==(const FileLook&) const = default;
};

std::optional<FileLook> lookOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileLook{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                  static_cast<std::int64_t>(st.st_size),
                  static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// The note the last close left, taken (removed) so that it speaks for one open only: when it
// still describes the file, when that close found every page sound last (Unix seconds).
std::optional<std::int64_t> takeCloseNote(const std::string& path) {
  const std::string notePath = closeNotePath(path);
  std::string text;
  {
    std::ifstream in(notePath);
    if (!in) return std::nullopt;
    std::getline(in, text);
  }
  std::error_code ec;
  fs::remove(notePath, ec);
  if (ec) return std::nullopt;  // a note that stays would speak for later opens too
  std::istringstream fields(text);
  std::string version;
  FileLook noted;
  std::int64_t checkedAt = 0;
  if (!(fields >> version >> noted.device >> noted.inode >> noted.size >> noted.modifiedNs >> checkedAt) ||
      version != "v1")
    return std::nullopt;
  if (fs::exists(path + "-wal", ec) || ec) return std::nullopt;
  const auto now = lookOf(path);
  if (!now || !(*now == noted)) return std::nullopt;
  return checkedAt;
}

LocalDbOpenResult openChecked(const std::string& path, std::optional<std::int64_t> soundAt) {
  LocalDbOpenResult result;
  result.db = std::make_unique<SqliteDatabase>(path);
  configure(*result.db);
  const std::int64_t now = unixNow();
  result.checkedWholeFile = !soundAt || *soundAt > now || now - *soundAt >= kWholeCheckAtLeastEvery;
  if (result.checkedWholeFile) {
    checkIntegrity(*result.db);
    result.wholeCheckedAt = now;
  } else {
    result.wholeCheckedAt = *soundAt;
  }
  migrate(*result.db, result);
  return result;
}

void moveAside(const std::string& path, const std::string& target) {
  fs::rename(path, target);
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    std::error_code ec;
    if (fs::exists(path + suffix, ec)) fs::rename(path + suffix, target + suffix, ec);
  }
}

}  // namespace

const std::vector<std::string>& localDbClearedTables() {
  static const std::vector<std::string> tables = {
      "snapshots",      "snapshot_rows",     "snapshot_row_lists", "messages", "outbox", "drafts",
      "app_update_previous", "journal_profile", "journal_items", "journal_attachments",
      "journal_sync_meta",   "personal_vault_items", "personal_vault_sync_meta",
      // Pet health is the account's too: a sign-out or a reset leaves none of it for the next user.
      "vetrane_cache"};
  return tables;
}

namespace {

// Cached chats and unsent messages are the user's alone: the folder is 0700, the file and its
// -wal/-shm companions 0600 (SQLite gives the companions the file's mode when it creates them).
void keepPrivate(const std::string& path) {
  std::error_code ec;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const fs::path file = path + suffix;
    if (fs::exists(file, ec)) fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
  }
}

}  // namespace

LocalDbOpenResult openLocalDbFile(const std::string& path) {
  fs::path dir = fs::path(path).parent_path();
  if (!dir.empty()) {
    fs::create_directories(dir);
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  keepPrivate(path);
  const auto soundAt = takeCloseNote(path);
  try {
    auto opened = openChecked(path, soundAt);
    keepPrivate(path);
    return opened;
  } catch (const SqliteError& e) {
    if (!e.isCorruption()) throw;
    // A damaged file must not keep the application from starting, and must not take the unsent
    // messages with it: keep the file for inspection, carry over what can be read of the outbox
    // and drafts into a fresh one.
    std::string damage = e.what();
    SalvagedRows rows = salvage(path);
    std::string aside = path + ".corrupt-" + timestampSuffix();
    moveAside(path, aside);
    keepPrivate(path);
    LocalDbOpenResult result = openChecked(path, std::nullopt);
    keepPrivate(path);
    result.movedAsideTo = aside;
    restore(*result.db, rows, result);
    std::string line = "LocalDb: database file is damaged (" + damage + "); moved it aside to " + aside +
                       " and started a new one; salvaged " + std::to_string(result.salvagedOutboxRows) +
                       " outbox row(s) and " + std::to_string(result.salvagedDrafts) + " draft(s)";
    for (const auto& p : rows.problems) line += "; could not read " + p;
    if (!rows.problems.empty()) line += " (unsent messages may be missing; the damaged file is kept)";
    localDbWarn(line);
    return result;
  }
}

void noteCleanClose(const std::string& path, std::int64_t wholeCheckedAt) {
  std::error_code ec;
  // A log left beside the file holds pages the file lacks: no note, the next open checks it all.
  if (fs::exists(path + "-wal", ec) || ec) return;
  const auto look = lookOf(path);
  if (!look) return;
  const std::string notePath = closeNotePath(path);
  const std::string partial = notePath + ".partial";
  {
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string text = "v1 " + std::to_string(look->device) + " " + std::to_string(look->inode) + " " +
                             std::to_string(look->size) + " " + std::to_string(look->modifiedNs) + " " +
                             std::to_string(wholeCheckedAt) + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written) {
      fs::remove(partial, ec);
      return;
    }
  }
  fs::rename(partial, notePath, ec);
  if (ec) fs::remove(partial, ec);
}

}  // namespace vantrel
