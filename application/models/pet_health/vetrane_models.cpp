/*
 * Reads and writes the pet-health status and each pet's latest weight change, and makes picture
 * paths absolute. VetraneWeightDiff::fromJson passes its picture through
 * normalizeVetraneProfileImageUrl, so records hold either a full URL or none. An http(s) URL no
 * longer depends on the origin, which is why toJson needs none.
 */
#include "application/models/pet_health/vetrane_models.h"

#include <cstdint>

#include "application/models/common/json_fields.h"

namespace vantrel {

namespace {

using detail::JsonFields;

template <class T>
nlohmann::json orNull(const std::optional<T>& v) {
  return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

std::optional<int> asInt(const std::optional<std::int64_t>& v) {
  return v ? std::optional<int>(static_cast<int>(*v)) : std::nullopt;
}

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains the searched text
  // cannot loop. The searched text must not be empty, as that matches everywhere.
  for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

}  // namespace

VetraneStatus VetraneStatus::fromJson(const nlohmann::json& j) {
  const JsonFields f(j, "VetraneStatus", false);
  // Only a true boolean counts; anything else reads as off.
  auto flag = [&f](const char* key) {
    const auto* v = f.value(key);
    return v && v->is_boolean() && v->get<bool>();
  };
  // Filled by position: enabled, then access. Both are booleans, so swapping them would go
  // unnoticed by the compiler.
  return {flag("enabled"), flag("access")};
}

nlohmann::json VetraneStatus::toJson() const { return {{"enabled", enabled}, {"access", access}}; }

VetraneWeightDiff VetraneWeightDiff::fromJson(const nlohmann::json& j, const std::string& origin) {
  const JsonFields f(j, "VetraneWeightDiff", false);
  VetraneWeightDiff d;
  d.patientId = f.requireText("patientId");
  d.name = f.textOr("name", "");
  d.profileImageUrl = normalizeVetraneProfileImageUrl(f.optText("profileImageUrl"), origin);
  d.diffGrams = asInt(f.optTruncated("diffGrams"));
  d.diffKg = f.optNumber("diffKg");
  d.lastWeightGrams = asInt(f.optTruncated("lastWeightGrams"));
  d.lastDate = f.optText("lastDate");
  return d;
}

nlohmann::json VetraneWeightDiff::toJson() const {
  return {{"patientId", patientId},          {"name", name},           {"profileImageUrl", orNull(profileImageUrl)},
          {"diffGrams", orNull(diffGrams)},  {"diffKg", orNull(diffKg)}, {"lastWeightGrams", orNull(lastWeightGrams)},
          {"lastDate", orNull(lastDate)}};
}

std::optional<std::string> normalizeVetraneProfileImageUrl(const std::optional<std::string>& value,
                                                           const std::string& origin) {
  if (!value || value->empty()) return std::nullopt;
  std::string s = *value;
  if (s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0) {
    replaceAll(s, "/api/uploads/uploads/", "/api/uploads/");
    return s;
  }
  if (origin.empty()) return std::nullopt;
  // Slashes are cut from the end of the origin and the start of the path, so the joins below put
  // exactly one between them.
  std::string base = origin;
  while (!base.empty() && base.back() == '/') base.pop_back();
  const auto first = s.find_first_not_of('/');
  s = first == std::string::npos ? std::string() : s.substr(first);
  // A path that already starts with "uploads/" gets only "/api/" in front: "/uploads/a.jpg" and
  // "a.jpg" both end as "/api/uploads/a.jpg" under the origin.
  if (s.rfind("uploads/", 0) == 0) return base + "/api/" + s;
  return base + "/api/uploads/" + s;
}

}  // namespace vantrel
