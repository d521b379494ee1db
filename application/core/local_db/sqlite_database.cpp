/*
 * Wraps a SQLite connection, its prepared statements and its transactions in objects that release
 * them on destruction and turn error codes into SqliteError. The database owns the cached
 * statements and lends them out through handles; a flag in the cache slot shows whether one is
 * lent. A handle resets a lent statement when it dies, but finalises one that is its own. Handles
 * point into the database's cache and connection, so they must be gone before the cache is cleared
 * or the database destroyed.
 */
#include "application/core/local_db/sqlite_database.h"

#include <sqlite3.h>

namespace vantrel {

namespace {

[[noreturn]] void throwFor(sqlite3* db, int rc, const std::string& what) {
  std::string msg = what;
  if (!msg.empty()) msg += ": ";
  // sqlite3_errmsg describes the latest call on the connection, so this must run before another
  // call is made on it.
  msg += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  throw SqliteError(rc, msg);
}

}  // namespace

// The low byte is the primary code: extended code 517 (SQLITE_BUSY_SNAPSHOT) becomes 5
// (SQLITE_BUSY), so comparisons with primary codes hold.
SqliteError::SqliteError(int code, const std::string& message)
    : std::runtime_error(message), code_(code & 0xff) {}

bool SqliteError::isCorruption() const { return code_ == SQLITE_CORRUPT || code_ == SQLITE_NOTADB; }

// ---- SqliteStatement

SqliteStatement::SqliteStatement(sqlite3* db, sqlite3_stmt* stmt, bool* inUse)
    : db_(db), stmt_(stmt), inUse_(inUse) {
  if (inUse_) *inUse_ = true;
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), inUse_(other.inUse_) {
  // With no statement left, the moved-from handle's destructor does nothing, and the slot's flag
  // stays set for the new owner.
  other.stmt_ = nullptr;
  other.inUse_ = nullptr;
}

SqliteStatement::~SqliteStatement() {
  if (!stmt_) return;
  if (inUse_) {
    // The reset ends the statement's hold on its read, and clearing the bindings drops pointers
    // given by bindStatic before their text can go away.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    *inUse_ = false;
  } else {
    sqlite3_finalize(stmt_);
  }
}

void SqliteStatement::check(int rc) const {
  if (rc != SQLITE_OK) throwFor(db_, rc, "bind");
}

SqliteStatement& SqliteStatement::bind(int index, const std::string& value) {
  // SQLITE_TRANSIENT has SQLite copy the text during the call, so the caller may pass a temporary.
  check(sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view value) {
  check(sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, int64_t value) {
  check(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const std::optional<std::string>& value) {
  return value ? bind(index, *value) : bindNull(index);
}

SqliteStatement& SqliteStatement::bind(int index, const std::optional<int64_t>& value) {
  return value ? bind(index, *value) : bindNull(index);
}

SqliteStatement& SqliteStatement::bindStatic(int index, std::string_view value) {
  check(sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_STATIC));
  return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index) {
  check(sqlite3_bind_null(stmt_, index));
  return *this;
}

bool SqliteStatement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Any other code ends up here, including SQLITE_BUSY once the busy timeout has run out.
  throwFor(db_, rc, "step");
}

void SqliteStatement::run() {
  while (step()) {
  }
}

void SqliteStatement::reset() {
  // SQLite refuses new bindings on a statement that has been stepped and not reset. The result is
  // ignored because it only repeats the error of the last step, which step() has already thrown.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int SqliteStatement::columnCount() const { return sqlite3_column_count(stmt_); }

std::string SqliteStatement::columnName(int col) const {
  const char* n = sqlite3_column_name(stmt_, col);
  return n ? n : "";
}

bool SqliteStatement::isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
bool SqliteStatement::isInteger(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_INTEGER; }

std::string SqliteStatement::text(int col) const {
  // The text is fetched before its length: this call may convert the value to UTF-8, and
  // sqlite3_column_bytes then measures the converted form. Using the length keeps embedded zero
  // bytes.
  auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  if (!p) return {};
  return std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
}

std::optional<std::string> SqliteStatement::optText(int col) const {
  if (isNull(col)) return std::nullopt;
  return text(col);
}

int64_t SqliteStatement::integer(int col) const { return sqlite3_column_int64(stmt_, col); }

std::optional<int64_t> SqliteStatement::optInteger(int col) const {
  if (isNull(col)) return std::nullopt;
  return integer(col);
}

// ---- SqliteDatabase

SqliteDatabase::SqliteDatabase(const std::string& path, Mode mode) : path_(path) {
  // NOMUTEX leaves out SQLite's own locking of the connection, so callers must not use it from two
  // threads at once.
  int flags = SQLITE_OPEN_NOMUTEX |
              (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    // A failed open usually still yields a handle. The destructor does not run when a constructor
    // throws, so it is closed here, after its message was copied.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw SqliteError(rc, "open " + path + ": " + msg);
  }
  sqlite3_extended_result_codes(db_, 0);
  // A locked file is waited for up to five seconds before a call fails with SQLITE_BUSY.
  sqlite3_busy_timeout(db_, 5000);
}

SqliteDatabase::~SqliteDatabase() {
  // Statements go first, since sqlite3_close_v2 keeps the connection alive while any of them is
  // unfinalised.
  clearStatementCache();
  sqlite3_close_v2(db_);
}

void SqliteDatabase::exec(const std::string& sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    throw SqliteError(rc, msg);
  }
}

SqliteStatement SqliteDatabase::prepare(const std::string& sql) {
  auto it = cache_.find(sql);
  if (it != cache_.end() && !it->second.inUse) return SqliteStatement(db_, it->second.stmt, &it->second.inUse);
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                              nullptr);
  if (rc != SQLITE_OK) throwFor(db_, rc, "prepare");
  if (it != cache_.end()) return SqliteStatement(db_, stmt, nullptr);  // the cached one is busy (nested use)
  // References to unordered_map elements survive rehashing, so the handle's pointer to this flag
  // stays valid as more SQL is cached.
  auto& slot = cache_[sql];
  slot.stmt = stmt;
  return SqliteStatement(db_, stmt, &slot.inUse);
}

SqliteStatement SqliteDatabase::prepareUncached(const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) throwFor(db_, rc, "prepare");
  return SqliteStatement(db_, stmt, nullptr);
}

int SqliteDatabase::changes() const { return sqlite3_changes(db_); }

int SqliteDatabase::userVersion() {
  auto st = prepareUncached("PRAGMA user_version");
  return st.step() ? static_cast<int>(st.integer(0)) : 0;
}

void SqliteDatabase::setUserVersion(int version) { exec("PRAGMA user_version = " + std::to_string(version)); }

void SqliteDatabase::clearStatementCache() {
  for (auto& [sql, slot] : cache_) sqlite3_finalize(slot.stmt);
  cache_.clear();
}

// ---- SqliteTransaction

SqliteTransaction::SqliteTransaction(SqliteDatabase& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

SqliteTransaction::~SqliteTransaction() {
  if (done_) return;
  try {
    db_.exec("ROLLBACK");
  } catch (...) {
    // A failed statement may already have rolled the transaction back.
  }
}

void SqliteTransaction::commit() {
  db_.exec("COMMIT");
  // Set only after COMMIT succeeded; if it throws, the destructor still attempts a rollback.
  done_ = true;
}

}  // namespace vantrel
