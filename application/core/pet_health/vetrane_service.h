#pragma once
// The client of the server's pet-health family (/api/vetrane/), as far as the home needs it.
#include <memory>
#include <string>
#include <vector>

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

 private:
  std::shared_ptr<ApiClient> api_;
};

}  // namespace vantrel
