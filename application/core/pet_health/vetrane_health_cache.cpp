#include "application/core/pet_health/vetrane_health_cache.h"

#include "application/core/local_db/local_db.h"
#include "application/core/pet_health/vetrane_service.h"

namespace vantrel {

namespace {

constexpr const char* kStatus = "vetrane:status";
constexpr const char* kWeightDiffs = "vetrane:weight-diffs";
constexpr const char* kKittens = "vetrane:kittens";
std::string kKitten(const std::string& id) { return "vetrane:kitten:" + id; }
std::string kSummaries(const std::string& id) { return "vetrane:summaries:" + id; }

std::optional<VetraneStatus>& statusInMemory() {
  static std::optional<VetraneStatus> s;
  return s;
}

}  // namespace

void VetraneHealthCache::forgetStatusInMemory() { statusInMemory().reset(); }

platform::Task<std::optional<VetraneStatus>> VetraneHealthCache::readStatus() {
  if (statusInMemory()) co_return statusInMemory();
  auto load = loadRow(kStatus);
  const auto row = co_await std::move(load);
  if (!row) co_return std::nullopt;
  statusInMemory() = VetraneStatus::fromJson(*row);
  co_return statusInMemory();
}

platform::Task<void> VetraneHealthCache::writeStatus(VetraneStatus status) {
  statusInMemory() = status;
  auto save = saveRow(kStatus, status.toJson());
  co_await std::move(save);
}

platform::Task<void> VetraneHealthCache::clearAll() {
  statusInMemory().reset();
  auto db = db_;
  if (!db) co_return;
  co_await db->init();
  co_await db->clearVetraneCache();
}

platform::Task<std::optional<std::vector<VetraneWeightDiff>>> VetraneHealthCache::readWeightDiffs() {
  auto load = loadRow(kWeightDiffs);
  const auto row = co_await std::move(load);
  if (!row) co_return std::nullopt;
  std::vector<VetraneWeightDiff> out;
  if (!row->is_array()) co_return out;
  const auto origin = vetraneServerOrigin();
  for (const auto& d : *row) out.push_back(VetraneWeightDiff::fromJson(d, origin));
  co_return out;
}

platform::Task<void> VetraneHealthCache::writeWeightDiffs(std::vector<VetraneWeightDiff> diffs) {
  nlohmann::json rows = nlohmann::json::array();
  for (const auto& d : diffs) rows.push_back(d.toJson());
  auto save = saveRow(kWeightDiffs, std::move(rows));
  co_await std::move(save);
}

nlohmann::json withoutVetraneIdentification(nlohmann::json pet) {
  if (!pet.is_object()) return pet;
  for (const char* key : {"microchipNumber", "microchip", "transponderNumber", "passportNumber", "passportnr"})
    pet.erase(key);
  return pet;
}

platform::Task<std::optional<std::vector<VetraneKitten>>> VetraneHealthCache::readKittensList() {
  auto load = loadRow(kKittens);
  const auto row = co_await std::move(load);
  if (!row) co_return std::nullopt;
  std::vector<VetraneKitten> out;
  if (!row->is_array()) co_return out;
  const auto origin = vetraneServerOrigin();
  for (const auto& k : *row) out.push_back(VetraneKitten::fromJson(k, origin));
  co_return out;
}

platform::Task<void> VetraneHealthCache::writeKittensList(std::vector<nlohmann::json> pets) {
  nlohmann::json rows = nlohmann::json::array();
  for (auto& p : pets) rows.push_back(withoutVetraneIdentification(std::move(p)));
  auto save = saveRow(kKittens, std::move(rows));
  co_await std::move(save);
}

platform::Task<std::optional<VetraneKitten>> VetraneHealthCache::readKitten(std::string id) {
  auto load = loadRow(kKitten(id));
  const auto row = co_await std::move(load);
  if (!row) co_return std::nullopt;
  co_return VetraneKitten::fromJson(*row, vetraneServerOrigin());
}

platform::Task<void> VetraneHealthCache::writeKitten(std::string id, nlohmann::json pet) {
  auto save = saveRow(kKitten(id), withoutVetraneIdentification(std::move(pet)));
  co_await std::move(save);
}

platform::Task<std::optional<std::vector<VetraneHealthSummary>>> VetraneHealthCache::readSummaries(std::string id) {
  auto load = loadRow(kSummaries(id));
  const auto row = co_await std::move(load);
  if (!row) co_return std::nullopt;
  std::vector<VetraneHealthSummary> out;
  if (!row->is_array()) co_return out;
  for (const auto& s : *row) out.push_back(VetraneHealthSummary::fromJson(s));
  co_return out;
}

platform::Task<void> VetraneHealthCache::writeSummaries(std::string id, std::vector<VetraneHealthSummary> summaries) {
  nlohmann::json rows = nlohmann::json::array();
  for (const auto& s : summaries) rows.push_back(s.toJson());
  auto save = saveRow(kSummaries(id), std::move(rows));
  co_await std::move(save);
}

platform::Task<void> preloadVetraneHealthStatusFromDisk(std::string directory) {
  auto db = directory.empty() ? std::make_shared<LocalDb>() : std::make_shared<LocalDb>(std::move(directory));
  VetraneHealthCache cache(db);
  auto read = cache.readStatus();
  co_await std::move(read);
}

platform::Task<std::optional<nlohmann::json>> VetraneHealthCache::loadRow(std::string key) {
  auto db = db_;
  if (!db) co_return std::nullopt;
  co_await db->init();
  auto load = db->loadVetraneCache(std::move(key));
  const auto row = co_await std::move(load);
  if (!row) co_return std::nullopt;
  co_return row->json;
}

platform::Task<void> VetraneHealthCache::saveRow(std::string key, nlohmann::json value) {
  auto db = db_;
  if (!db) co_return;
  co_await db->init();
  auto save = db->saveVetraneCache(std::move(key), std::move(value));
  co_await std::move(save);
}

}  // namespace vantrel
