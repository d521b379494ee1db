#pragma once
// The pet-health answers kept in the local database (table vetrane_cache, one row per key), so
// pet health stays readable offline: the availability status ("vetrane:status") and the weight
// changes ("vetrane:weight-diffs").
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/pet_health/vetrane_models.h"
#include "platform/async/task.h"

namespace vantrel {

class LocalDb;

class VetraneHealthCache {
 public:
  explicit VetraneHealthCache(std::shared_ptr<LocalDb> db) : db_(std::move(db)) {}

  // The status last read or written in this process (no database access), else the stored row
  // (which then becomes the one in memory); none without a row or a database.
  platform::Task<std::optional<VetraneStatus>> readStatus();
  platform::Task<void> writeStatus(VetraneStatus status);
  // Forgets the status in memory and deletes every row.
  platform::Task<void> clearAll();
  platform::Task<std::optional<std::vector<VetraneWeightDiff>>> readWeightDiffs();
  platform::Task<void> writeWeightDiffs(std::vector<VetraneWeightDiff> diffs);

  // The process-wide status in memory (tests reset it).
  static void forgetStatusInMemory();

 private:
  // One row of the table: none without a database or a stored row.
  platform::Task<std::optional<nlohmann::json>> loadRow(std::string key);
  platform::Task<void> saveRow(std::string key, nlohmann::json value);
  std::shared_ptr<LocalDb> db_;
};

// Start-up: reads the stored status through a database connection of its own (in `directory`,
// empty for the application-support folder) into the process's status in memory, so the status
// answers at once while offline and the pet-health gate is right at the first paint.
platform::Task<void> preloadVetraneHealthStatusFromDisk(std::string directory = {});

}  // namespace vantrel
