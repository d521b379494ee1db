#pragma once
// The file behind LocalDb: schema steps, version handling and recovery from a damaged file.
// Synchronous; runs on the database's worker thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/core/local_db/sqlite_database.h"

namespace vantrel {

inline constexpr int kLocalDbSchemaVersion = 10;

struct LocalDbOpenResult {
  std::unique_ptr<SqliteDatabase> db;
  int foundVersion = 0;             // the version recorded in the file before the open
  std::vector<int> stepsRun;        // schema steps run by this open, in order
  bool newerThanKnown = false;      // the file comes from a newer build; left as it is
  std::optional<std::string> movedAsideTo;  // where a damaged file went
  int salvagedOutboxRows = 0;
  int salvagedDrafts = 0;
};

// Opens (creating or upgrading) the database file. A damaged file is moved aside and replaced by
// a fresh one, carrying over what can still be read of its outbox and drafts. Throws when no
// usable database results.
LocalDbOpenResult openLocalDbFile(const std::string& path);

// The table names, in the order `clear` empties them (vetrane_cache is not among them).
const std::vector<std::string>& localDbClearedTables();

}  // namespace vantrel
