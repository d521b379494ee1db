#pragma once
// The client of the server's pet-health family (/api/vetrane/). Ids from the server go into
// paths as single escaped segments.
#include <memory>
#include <string>
#include <vector>

#include <optional>

#include <nlohmann/json.hpp>

#include "application/models/pet_health/vetrane_blood_test.h"
#include "application/models/pet_health/vetrane_kitten.h"
#include "application/models/pet_health/vetrane_models.h"
#include "platform/async/task.h"

namespace vantrel {

class ApiClient;

// The pet-health server's origin for relative picture paths (the setting
// "vetrane_server_origin"; none set: relative pictures are not shown).
std::string vetraneServerOrigin();

class VetraneService {
 public:
  explicit VetraneService(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}
  // GET /api/vetrane/status.
  platform::Task<VetraneStatus> getStatus();
  // GET /api/vetrane/weight-diffs: the list under "diffs" (absent or null: empty).
  platform::Task<std::vector<VetraneWeightDiff>> getWeightDiffs();
  // GET /api/vetrane/kittens: the objects under "kittens", unparsed (a non-object fails).
  platform::Task<std::vector<nlohmann::json>> listKittensRaw();
  // The listed objects read as records; a pet listed without vaccinations gets them from its own
  // endpoint (all at once; a failure or an empty answer leaves it as it was). The list is asked
  // once: the cache keeps the objects, the screens the completed records.
  platform::Task<std::vector<VetraneKitten>> completeKittens(std::vector<nlohmann::json> raw);
  platform::Task<nlohmann::json> getKittenRaw(std::string id);
  platform::Task<std::vector<VetraneVaccination>> getVaccinations(std::string id);
  // The newest 52 weekly summaries.
  platform::Task<std::vector<VetraneHealthSummary>> getHealthSummaries(std::string id);
  struct SensitiveFields {
    std::optional<std::string> microchipNumber, passportNumber;
  };
  platform::Task<SensitiveFields> getKittenSensitiveFields(std::string id);
  platform::Task<VetraneBloodTestDetail> getBloodTest(std::string kittenId, std::string testId);
  // The object under "interpretation", else the whole body.
  platform::Task<VetraneBloodTestInterpretation> getBloodTestInterpretation(std::string kittenId, std::string testId);
  // GET the server's PDF of the pet's report in "hu" or "en": the body's bytes (may be empty).
  platform::Task<std::string> downloadHealthReportPdf(std::string kittenId, std::string languageCode);
  // POST {weightGrams} as a JSON integer; the stored weighing.
  platform::Task<VetraneWeightRecord> addWeight(std::string id, int grams);

 private:
  std::shared_ptr<ApiClient> api_;
};

}  // namespace vantrel
