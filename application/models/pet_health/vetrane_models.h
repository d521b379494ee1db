#pragma once
// The pet-health records the server relays from the pet-health service, as far as the home reads
// them: whether pet health is offered, and each pet's latest weight change.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vantrel {

struct VetraneStatus {
  bool enabled = false;
  bool access = false;
  bool operator==(const VetraneStatus&) const = default;

  static VetraneStatus fromJson(const nlohmann::json& j);
  nlohmann::json toJson() const;
};

// The latest weight change of one pet, as the server computes it for all pets at once.
struct VetraneWeightDiff {
  std::string patientId;  // the pet's id in the pet-health service
  std::string name;
  std::optional<std::string> profileImageUrl;  // absolute
  std::optional<int> diffGrams;
  std::optional<double> diffKg;
  std::optional<int> lastWeightGrams;
  std::optional<std::string> lastDate;
  bool operator==(const VetraneWeightDiff&) const = default;

  // `origin`: the pet-health server's origin, for relative picture paths.
  static VetraneWeightDiff fromJson(const nlohmann::json& j, const std::string& origin);
  // Optional fields absent are written as null; reading it back gives an equal record.
  nlohmann::json toJson() const;
};

// A stored picture path or URL made absolute on the pet-health server: absolute URLs lose a
// doubled "/api/uploads/uploads/"; relative paths go under origin + "/api/uploads/". None for an
// empty value, and for a relative path while no origin is set.
std::optional<std::string> normalizeVetraneProfileImageUrl(const std::optional<std::string>& value,
                                                           const std::string& origin);

}  // namespace vantrel
