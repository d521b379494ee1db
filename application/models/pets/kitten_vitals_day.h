#pragma once
// One day of a tracked pet's vitals history as the tracker relays it.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vantrel {

struct KittenVitalsDay {
  std::string dayKey;  // year-month-day
  std::optional<int> heartRateBpm, respiratoryRateRpm;
  std::optional<std::string> heartRateStatus, respiratoryRateStatus;
  bool operator==(const KittenVitalsDay&) const = default;
  // Lenient: a missing or mistyped value reads as none.
  static KittenVitalsDay fromJson(const nlohmann::json& j);
  nlohmann::json toJson() const;
};

}  // namespace vantrel
