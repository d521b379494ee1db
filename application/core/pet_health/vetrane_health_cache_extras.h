#pragma once
// After a pet's record loads online, the rest of what its pages and its report read offline is
// fetched in the background: its picture, every blood test's detail and the weekly summaries.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/pet_health/vetrane_health_cache.h"
#include "application/core/pet_health/vetrane_service.h"
#include "application/models/pet_health/vetrane_kitten.h"
#include "application/models/pets/kitten_models.h"
#include "platform/async/task.h"

namespace vantrel {

class ApiClient;

// Stores the record as received and the summaries (awaited), then starts the picture and the
// blood tests without waiting. Failures never reach the caller.
platform::Task<void> syncKittenHealthCacheExtras(VetraneHealthCache cache, std::shared_ptr<ApiClient> api,
                                                 std::vector<TractivePet> trackedPets, VetraneKitten pet,
                                                 nlohmann::json raw);
// Every listed test's detail, in list order, never more than two requests at a time; a failed
// test is skipped.
platform::Task<void> prefetchKittenBloodTests(VetraneHealthCache cache, VetraneService service, VetraneKitten pet);
// The pet's picture as bytes: the pet-health picture without any credentials (whatever its
// host), the tracked cat's picture with the session's; nothing stored for an empty answer.
platform::Task<void> cacheKittenHealthAvatar(VetraneHealthCache cache, std::shared_ptr<ApiClient> api,
                                             VetraneKitten pet, std::vector<TractivePet> trackedPets);

}  // namespace vantrel
