/*
 * Reads and writes one day of vitals without failing on missing or mistyped values. The two
 * helpers turn such values into none, and toJson writes none as null, which they read as none
 * again.
 */
#include "application/models/pets/kitten_vitals_day.h"

#include <cmath>

namespace vantrel {

namespace {

std::optional<int> intAt(const nlohmann::json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return std::nullopt;
  // Fractions are cut toward zero: 61.8 becomes 61.
  return static_cast<int>(std::trunc(it->get<double>()));
}

std::optional<std::string> textAt(const nlohmann::json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

KittenVitalsDay KittenVitalsDay::fromJson(const nlohmann::json& j) {
  // Anything but an object gives an empty day: no dayKey text and no values.
  if (!j.is_object()) return {};
  // Filled by position, so this order must follow the member order.
  return {textAt(j, "dayKey").value_or(""), intAt(j, "heartRateBpm"), intAt(j, "respiratoryRateRpm"),
          textAt(j, "heartRateStatus"), textAt(j, "respiratoryRateStatus")};
}

nlohmann::json KittenVitalsDay::toJson() const {
  auto orNull = [](const auto& v) { return v ? nlohmann::json(*v) : nlohmann::json(nullptr); };
  return {{"dayKey", dayKey},
          {"heartRateBpm", orNull(heartRateBpm)},
          {"respiratoryRateRpm", orNull(respiratoryRateRpm)},
          {"heartRateStatus", orNull(heartRateStatus)},
          {"respiratoryRateStatus", orNull(respiratoryRateStatus)}};
}

}  // namespace vantrel
