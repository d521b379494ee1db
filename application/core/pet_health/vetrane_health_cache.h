#pragma once
// The pet-health answers kept in the local database (table vetrane_cache, one row per key), so
// pet health stays readable offline: the availability status ("vetrane:status"), the pet list
// ("vetrane:kittens", the server's objects as received), each pet ("vetrane:kitten:" + id), its
// weekly summaries ("vetrane:summaries:" + id) and the weight changes ("vetrane:weight-diffs").
// Each blood test ("vetrane:blood:" + pet id + ":" + test id, a reduced detail) and each pet's
// picture ("vetrane:avatar:" + pet id, base64) are filled in the background after a pet's record
// loads, so they open offline and the report can be built without the server. The tracked pets'
// vitals histories ("vetrane:vitals:" + tracker id) share the table; the pet tracker keeps them
// (core/pets/kitten_vitals). Identification numbers are never stored: they are stripped from
// every pet object before it is written.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/pet_health/vetrane_blood_test.h"
#include "application/models/pet_health/vetrane_kitten.h"
#include "application/models/pet_health/vetrane_models.h"
#include "platform/async/task.h"

namespace vantrel {

class LocalDb;

class VetraneHealthCache {
 public:
  explicit VetraneHealthCache(std::shared_ptr<LocalDb> db) : db_(std::move(db)) {}
  const std::shared_ptr<LocalDb>& database() const { return db_; }

  // The status last read or written in this process (no database access), else the stored row
  // (which then becomes the one in memory); none without a row or a database.
  platform::Task<std::optional<VetraneStatus>> readStatus();
  platform::Task<void> writeStatus(VetraneStatus status);
  // Forgets the status in memory and deletes every row.
  platform::Task<void> clearAll();
  platform::Task<std::optional<std::vector<VetraneWeightDiff>>> readWeightDiffs();
  platform::Task<void> writeWeightDiffs(std::vector<VetraneWeightDiff> diffs);
  platform::Task<std::optional<std::vector<VetraneKitten>>> readKittensList();
  platform::Task<void> writeKittensList(std::vector<nlohmann::json> pets);
  platform::Task<std::optional<VetraneKitten>> readKitten(std::string id);
  platform::Task<void> writeKitten(std::string id, nlohmann::json pet);
  platform::Task<std::optional<std::vector<VetraneHealthSummary>>> readSummaries(std::string id);
  platform::Task<void> writeSummaries(std::string id, std::vector<VetraneHealthSummary> summaries);

  platform::Task<std::optional<VetraneBloodTestDetail>> readBloodTest(std::string kittenId, std::string testId);
  platform::Task<void> writeBloodTest(std::string kittenId, std::string testId, nlohmann::json cacheObject);
  // None without a row or when its text does not decode.
  platform::Task<std::optional<std::string>> readAvatarBytes(std::string kittenId);
  platform::Task<void> writeAvatarBytes(std::string kittenId, std::string bytes);

  // The process-wide status in memory (a sign-out and the tests reset it).
  static void forgetStatusInMemory();
  // Counts the clears and sign-outs: background fills started before one store nothing after it,
  // so no row of a signed-out user comes back.
  static unsigned clearGeneration();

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

// A pet object without its microchip and passport numbers (under every key they are read from):
// those are fetched when shown, for admins only, and never kept on disk.
nlohmann::json withoutVetraneIdentification(nlohmann::json pet);

}  // namespace vantrel
