#pragma once
// Which picture a pet-health record shows, and the tracked cat it belongs to (by name).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/models/pet_health/vetrane_kitten.h"
#include "application/models/pets/kitten_models.h"

namespace vantrel {

class ApiClient;

// The pet-health picture (fetched without credentials, whatever its host), else the tracker's
// picture through the app's server (with them), else none.
struct KittenHealthImage {
  bool needsCredentials = false;
  std::optional<std::string> url;
  bool operator==(const KittenHealthImage&) const = default;
};
KittenHealthImage resolveKittenHealthImage(const std::shared_ptr<ApiClient>& api, const VetraneKitten& kitten,
                                           const TractivePet* pet);

// The tracked pet whose trimmed lower-cased name, else display name, equals the record's name.
const TractivePet* kittenPetForName(const std::vector<TractivePet>& pets, const std::string& name);

}  // namespace vantrel
