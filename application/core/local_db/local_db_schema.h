#pragma once
// The file behind LocalDb: schema steps, version handling and recovery from a damaged file.
// Synchronous; runs on the database's worker thread.
#include <cstdint>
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
  bool checkedWholeFile = false;    // every page was read to check it (no usable close note)
  std::int64_t wholeCheckedAt = 0;  // when every page was last found sound (Unix seconds)
};

// Opens (creating or upgrading) the database file. A damaged file is moved aside and replaced by
// a fresh one, carrying over what can still be read of its outbox and drafts. Throws when no
// usable database results.
//
// Every page is read to check the file unless the last close left a note that still describes
// it (same file, size and modification time, no write-ahead log) and the last whole check is
// under a week old: reading every page costs time in proportion to what is stored, at each start.
// The note is taken by the open, so a run that ends without closing leaves none.
LocalDbOpenResult openLocalDbFile(const std::string& path);

// After the file was closed: notes how it looks, for the next open, when nothing of it is left
// outside it (its write-ahead log was taken in); wholeCheckedAt is carried over from the open.
void noteCleanClose(const std::string& path, std::int64_t wholeCheckedAt);

// The table names, in the order `clear` empties them (vetrane_cache is not among them).
const std::vector<std::string>& localDbClearedTables();

}  // namespace vantrel
