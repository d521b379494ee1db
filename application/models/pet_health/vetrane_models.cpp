#include "application/models/pet_health/vetrane_models.h"

#include <cmath>

#include "application/models/common/parse_error.h"

namespace vantrel {

namespace {

constexpr const char* kDiff = "VetraneWeightDiff";

const nlohmann::json* present(const nlohmann::json& j, const char* key) {
  const auto it = j.find(key);
  return it == j.end() || it->is_null() ? nullptr : &*it;
}

std::optional<std::string> text(const nlohmann::json& j, const char* record, const char* key) {
  const auto* v = present(j, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) throw ParseError(ParseError::Kind::type, record, key, "not a string");
  return v->get<std::string>();
}

std::optional<double> real(const nlohmann::json& j, const char* record, const char* key) {
  const auto* v = present(j, key);
  if (!v) return std::nullopt;
  if (!v->is_number()) throw ParseError(ParseError::Kind::type, record, key, "not a number");
  return v->get<double>();
}

// Any JSON number, truncated toward zero.
std::optional<int> integer(const nlohmann::json& j, const char* record, const char* key) {
  const auto d = real(j, record, key);
  if (!d || !std::isfinite(*d)) return std::nullopt;
  return static_cast<int>(std::trunc(*d));
}

template <class T>
nlohmann::json orNull(const std::optional<T>& v) {
  return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

}  // namespace

VetraneStatus VetraneStatus::fromJson(const nlohmann::json& j) {
  if (!j.is_object()) throw ParseError(ParseError::Kind::type, "VetraneStatus", "", "not an object");
  auto flag = [&j](const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_boolean() && it->get<bool>();
  };
  return {flag("enabled"), flag("access")};
}

nlohmann::json VetraneStatus::toJson() const { return {{"enabled", enabled}, {"access", access}}; }

VetraneWeightDiff VetraneWeightDiff::fromJson(const nlohmann::json& j, const std::string& origin) {
  if (!j.is_object()) throw ParseError(ParseError::Kind::type, kDiff, "", "not an object");
  VetraneWeightDiff d;
  const auto id = text(j, kDiff, "patientId");
  if (!id) throw ParseError(ParseError::Kind::type, kDiff, "patientId", "missing");
  d.patientId = *id;
  d.name = text(j, kDiff, "name").value_or("");
  d.profileImageUrl = normalizeVetraneProfileImageUrl(text(j, kDiff, "profileImageUrl"), origin);
  d.diffGrams = integer(j, kDiff, "diffGrams");
  d.diffKg = real(j, kDiff, "diffKg");
  d.lastWeightGrams = integer(j, kDiff, "lastWeightGrams");
  d.lastDate = text(j, kDiff, "lastDate");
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
  std::string base = origin;
  while (!base.empty() && base.back() == '/') base.pop_back();
  const auto first = s.find_first_not_of('/');
  s = first == std::string::npos ? std::string() : s.substr(first);
  if (s.rfind("uploads/", 0) == 0) return base + "/api/" + s;
  return base + "/api/uploads/" + s;
}

}  // namespace vantrel
