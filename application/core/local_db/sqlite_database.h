#pragma once
// A thin synchronous binding over the SQLite C library. One SqliteDatabase is used by one thread
// at a time (LocalDb keeps it on its own worker thread); every failure throws SqliteError.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace vantrel {

class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& message);
  int code() const { return code_; }  // primary result code (SQLITE_CORRUPT, SQLITE_NOTADB, ...)
  bool isCorruption() const;

 private:
  int code_;
};

// A prepared statement. Statements taken from the database cache are reset and unbound when the
// handle dies; uncached ones are finalised.
class SqliteStatement {
 public:
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&&) = delete;
  SqliteStatement(const SqliteStatement&) = delete;
  ~SqliteStatement();

  // Binding: 1-based parameter positions.
  SqliteStatement& bind(int index, const std::string& value);
  SqliteStatement& bind(int index, std::string_view value);
  SqliteStatement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  SqliteStatement& bind(int index, int64_t value);
  SqliteStatement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
  SqliteStatement& bind(int index, const std::optional<std::string>& value);
  SqliteStatement& bind(int index, const std::optional<int64_t>& value);
  SqliteStatement& bindNull(int index);
  // Binds without copying: the text must stay unchanged until the statement is reset.
  SqliteStatement& bindStatic(int index, std::string_view value);

  // Advances to the next row; false when done.
  bool step();
  // Runs to completion (for statements without rows).
  void run();
  // Makes the statement ready to run again with new bindings.
  void reset();

  int columnCount() const;
  std::string columnName(int col) const;
  bool isNull(int col) const;
  bool isInteger(int col) const;
  std::string text(int col) const;  // NULL gives ""
  std::optional<std::string> optText(int col) const;
  int64_t integer(int col) const;
  std::optional<int64_t> optInteger(int col) const;

 private:
  friend class SqliteDatabase;
  SqliteStatement(sqlite3* db, sqlite3_stmt* stmt, bool* inUse);
  void check(int rc) const;

  sqlite3* db_;
  sqlite3_stmt* stmt_;
  bool* inUse_;  // the cache slot's flag; null for an uncached statement
};

class SqliteDatabase {
 public:
  enum class Mode { ReadWriteCreate, ReadOnly };

  // Opens (and with ReadWriteCreate creates) the file. Throws SqliteError.
  explicit SqliteDatabase(const std::string& path, Mode mode = Mode::ReadWriteCreate);
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  const std::string& path() const { return path_; }
  sqlite3* handle() const { return db_; }

  // Runs one or more statements without parameters.
  void exec(const std::string& sql);
  // A statement from the cache (prepared once per SQL text).
  SqliteStatement prepare(const std::string& sql);
  // A statement outside the cache, for one-off SQL.
  SqliteStatement prepareUncached(const std::string& sql);

  int changes() const;

  int userVersion();
  void setUserVersion(int version);

  // Drops every cached statement (needed before VACUUM on some builds, and before close).
  void clearStatementCache();

 private:
  std::string path_;
  sqlite3* db_ = nullptr;
  struct CachedStatement {
    sqlite3_stmt* stmt = nullptr;
    bool inUse = false;
  };
  std::unordered_map<std::string, CachedStatement> cache_;
};

// BEGIN IMMEDIATE on construction, ROLLBACK on destruction unless commit() ran.
class SqliteTransaction {
 public:
  explicit SqliteTransaction(SqliteDatabase& db);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;
  void commit();

 private:
  SqliteDatabase& db_;
  bool done_ = false;
};

}  // namespace vantrel
