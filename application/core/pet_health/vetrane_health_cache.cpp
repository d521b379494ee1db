/*
 * Stores pet-health answers as JSON rows in the local database and turns them back into models.
 * The typed read and write methods pick a key and go through loadRow and saveRow, which open the
 * database before touching the table. The availability status is also held in process-wide memory,
 * so it is read from disk only while memory has none. Clearing forgets that status and raises a
 * generation number, which background fills compare before they store anything.
 */
#include "application/core/pet_health/vetrane_health_cache.h"

#include <glib.h>

#include "application/core/local_db/local_db.h"
#include "application/core/pet_health/vetrane_service.h"

namespace vantrel {

namespace {

// Row keys of the cache table. A reader and its writer take the key from the same constant or
// function; changing a text leaves rows already stored under the old one unread.
constexpr const char* kStatus = "vetrane:status";
constexpr const char* kWeightDiffs = "vetrane:weight-diffs";
constexpr const char* kKittens = "vetrane:kittens";
std::string kKitten(const std::string& id) { return "vetrane:kitten:" + id; }
std::string kSummaries(const std::string& id) { return "vetrane:summaries:" + id; }
std::string kBlood(const std::string& kittenId, const std::string& testId) {
  return "vetrane:blood:" + kittenId + ":" + testId;
}
std::string kAvatar(const std::string& id) { return "vetrane:avatar:" + id; }

// Goes up by one at each forgetStatusInMemory, and so at each clearAll. A background fill notes
// the number before it fetches and compares it afterwards.
unsigned& clears() {
  static unsigned n = 0;
  return n;
}

// One status for the process, shared by every VetraneHealthCache whatever database it holds; this
// is how the start-up preload reaches caches made later.
std::optional<VetraneStatus>& statusInMemory() {
  static std::optional<VetraneStatus> s;
  return s;
}

}  // namespace

void VetraneHealthCache::forgetStatusInMemory() {
  statusInMemory().reset();
  ++clears();
}

unsigned VetraneHealthCache::clearGeneration() { return clears(); }

platform::Task<std::optional<VetraneStatus>> VetraneHealthCache::readStatus() {
  if (statusInMemory()) co_return statusInMemory();
  auto load = loadRow(kStatus);
  const auto row = co_await std::move(load);
  if (!row) co_return std::nullopt;
  statusInMemory() = VetraneStatus::fromJson(*row);
  co_return statusInMemory();
}

// Memory is set before the save is awaited, so readStatus gives the new status even while the row
// is being written or when there is no database.
platform::Task<void> VetraneHealthCache::writeStatus(VetraneStatus status) {
  statusInMemory() = status;
  auto save = saveRow(kStatus, status.toJson());
  co_await std::move(save);
}

platform::Task<void> VetraneHealthCache::clearAll() {
  // Forgetting and counting come before the first await, so a fill that resumes while the rows are
  // being deleted already sees the new generation.
  forgetStatusInMemory();
  auto db = db_;
  if (!db) co_return;
  co_await db->init();
  co_await db->clearVetraneCache();
}

platform::Task<std::optional<std::vector<VetraneWeightDiff>>> VetraneHealthCache::readWeightDiffs() {
  auto load = loadRow(kWeightDiffs);
  const auto row = co_await std::move(load);
  // No row gives none, meaning nothing was cached; a row that is not an array gives an empty list.
  // The pet list and the summaries follow the same rule.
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

// Works on its own copy, and erasing an absent key is no error. Both writeKittensList and
// writeKitten pass their objects through here, so a further identification key belongs in this
// list.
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

platform::Task<std::optional<VetraneBloodTestDetail>> VetraneHealthCache::readBloodTest(std::string kittenId,
                                                                                     std::string testId) {
  auto load = loadRow(kBlood(kittenId, testId));
  const auto row = co_await std::move(load);
  if (!row) co_return std::nullopt;
  co_return VetraneBloodTestDetail::fromJson(*row);
}

platform::Task<void> VetraneHealthCache::writeBloodTest(std::string kittenId, std::string testId,
                                                        nlohmann::json cacheObject) {
  auto save = saveRow(kBlood(kittenId, testId), std::move(cacheObject));
  co_await std::move(save);
}

platform::Task<std::optional<std::string>> VetraneHealthCache::readAvatarBytes(std::string kittenId) {
  auto load = loadRow(kAvatar(kittenId));
  const auto row = co_await std::move(load);
  if (!row) co_return std::nullopt;
  if (!row->is_string()) {
    g_debug("VetraneHealthCache avatar decode failed: not a text");
    co_return std::nullopt;
  }
  // The alphabet check also refuses an embedded zero byte, so c_str below covers the whole text.
  // Base64 comes in groups of four characters: "QUJD" decodes to "ABC".
  const auto& text = row->get_ref<const std::string&>();
  // g_base64_decode takes anything; a text outside the alphabet is refused here instead.
  if (text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") != std::string::npos ||
      text.size() % 4 != 0) {
    g_debug("VetraneHealthCache avatar decode failed: not base64");
    co_return std::nullopt;
  }
  gsize n = 0;
  guchar* raw = g_base64_decode(text.c_str(), &n);
  // The length has to come from n: picture bytes may hold zeros, which would end a C string early.
  std::string bytes(reinterpret_cast<const char*>(raw), n);
  g_free(raw);
  co_return bytes;
}

// Base64, since a JSON string has to be valid UTF-8 and raw picture bytes in general are not; 3
// bytes become 4 characters.
platform::Task<void> VetraneHealthCache::writeAvatarBytes(std::string kittenId, std::string bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  nlohmann::json value = std::string(text);
  g_free(text);
  auto save = saveRow(kAvatar(kittenId), std::move(value));
  co_await std::move(save);
}

// The status read is dropped here: what counts is that readStatus leaves it in the process-wide
// memory, which outlives this cache and its connection.
platform::Task<void> preloadVetraneHealthStatusFromDisk(std::string directory) {
  auto db = directory.empty() ? std::make_shared<LocalDb>() : std::make_shared<LocalDb>(std::move(directory));
  VetraneHealthCache cache(db);
  auto read = cache.readStatus();
  co_await std::move(read);
}

platform::Task<std::optional<nlohmann::json>> VetraneHealthCache::loadRow(std::string key) {
  // The local copy keeps the database alive across the awaits, even if this cache is destroyed
  // meanwhile.
  auto db = db_;
  if (!db) co_return std::nullopt;
  co_await db->init();
  auto load = db->loadVetraneCache(std::move(key));
  const auto row = co_await std::move(load);
  if (!row) co_return std::nullopt;
  co_return row->json;
}

// Without a database the write is skipped without an error, so the write methods need no check of
// their own.
platform::Task<void> VetraneHealthCache::saveRow(std::string key, nlohmann::json value) {
  auto db = db_;
  if (!db) co_return;
  co_await db->init();
  auto save = db->saveVetraneCache(std::move(key), std::move(value));
  co_await std::move(save);
}

}  // namespace vantrel
