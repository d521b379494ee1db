/*
 * Picks a place name, a country code or a position out of parsed geocoding and IP answers. Every
 * reader checks the JSON type before it uses a value, so an unexpected shape gives none instead of
 * a JSON type exception. The pickers go from the most specific candidate to the most general and
 * return at the first usable one, which makes the order of their tests the actual rule.
 */
#include "application/core/weather/weather_places.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <nlohmann/json.hpp>

#include "application/core/common/text_trim.h"

namespace vantrel {

namespace {

// Accepts a value of any JSON type as `obj`, so callers can pass list items or an address without
// checking them first.
std::optional<std::string> nonBlank(const nlohmann::json& obj, const char* key) {
  if (!obj.is_object()) return std::nullopt;
  const auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return std::nullopt;
  auto t = trimmedText(it->get<std::string>());
  if (t.empty()) return std::nullopt;
  return t;
}

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// The pointer refers into `body` and is valid only as long as that value lives unchanged.
const nlohmann::json* results(const nlohmann::json& body) {
  if (!body.is_object()) return nullptr;
  const auto it = body.find("results");
  return it != body.end() && it->is_array() ? &*it : nullptr;
}

}  // namespace

std::optional<std::string> pickBestPlace(const nlohmann::json& body) {
  const auto* list = results(body);
  if (!list) return std::nullopt;
  for (const auto& r : *list) {
    if (!r.is_object()) continue;
    const auto code = r.find("feature_code");
    // rfind with position 0 is a prefix test, so "PPL", "PPLA" and "PPLC" all match.
    if (code != r.end() && code->is_string() && code->get<std::string>().rfind("PPL", 0) == 0)
      if (auto name = nonBlank(r, "name")) return name;
  }
  // Reached when no populated place had a name. The order of records counts first here: an earlier
  // record's admin2 wins over a later record's name.
  for (const auto& r : *list) {
    if (!r.is_object()) continue;
    if (auto name = nonBlank(r, "name")) return name;
    if (auto admin2 = nonBlank(r, "admin2")) return admin2;
  }
  return std::nullopt;
}

std::optional<std::string> pickCountryCode(const nlohmann::json& body) {
  const auto* list = results(body);
  if (!list) return std::nullopt;
  for (const auto& r : *list)
    if (auto code = nonBlank(r, "country_code")) return upper(*code);
  return std::nullopt;
}

bool isAdministrativeNoise(const std::string& text) {
  const auto l = asciiLowered(text);
  return l.find("municipal unit") != std::string::npos || l.find("regional unit") != std::string::npos ||
         l.rfind("department of ", 0) == 0;
}

std::string shortPlaceName(const std::string& text) {
  std::string t = trimmedText(text);
  // Each prefix is tried once, in this order and with exact case, on what the previous one left:
  // "Municipality of Dimos X" ends as "X".
  for (const char* prefix : {"Municipality of ", "Municipal Unit of ", "Dimos "}) {
    const std::string p(prefix);
    if (t.rfind(p, 0) == 0) t = trimmedText(t.substr(p.size()));
  }
  // The offset found in the lowered copy is applied to the original, so lowering must keep the
  // byte length. "Pylaia Municipal Unit" is found at 6 and becomes "Pylaia".
  const auto at = asciiLowered(t).find(" municipal unit");
  if (at != std::string::npos && at > 0) t = trimmedText(t.substr(0, at));
  return t;
}

std::optional<std::string> pickNominatimLabel(const nlohmann::json& body) {
  if (!body.is_object()) return std::nullopt;
  const auto addrIt = body.find("address");
  if (addrIt != body.end() && addrIt->is_object()) {
    for (const char* key : {"village", "town", "hamlet", "suburb", "city"}) {
      const auto v = nonBlank(*addrIt, key);
      if (v && !isAdministrativeNoise(*v)) return shortPlaceName(*v);
    }
    // Not tested for noise, unlike the keys above: "X Municipal Unit" is skipped as a city but
    // accepted here and shortened to "X".
    if (const auto m = nonBlank(*addrIt, "municipality")) return shortPlaceName(*m);
  }
  const auto name = nonBlank(body, "name");
  if (name && !isAdministrativeNoise(*name)) return shortPlaceName(*name);
  return std::nullopt;
}

std::optional<std::string> pickNominatimCountryCode(const nlohmann::json& body) {
  if (!body.is_object()) return std::nullopt;
  const auto addrIt = body.find("address");
  if (addrIt == body.end()) return std::nullopt;
  const auto code = nonBlank(*addrIt, "country_code");
  return code ? std::optional<std::string>(upper(*code)) : std::nullopt;
}

std::optional<ApproxPosition> approxPositionFromIpAnswer(const nlohmann::json& body) {
  if (!body.is_object()) return std::nullopt;
  const auto lat = body.find("latitude");
  const auto lon = body.find("longitude");
  if (lat == body.end() || lon == body.end() || !lat->is_number() || !lon->is_number()) return std::nullopt;
  const double a = lat->get<double>(), o = lon->get<double>();
  // The finite test is needed beside the ranges, since NaN compares false with both limits and
  // would pass them. Exactly 90 and 180 are accepted.
  if (!std::isfinite(a) || !std::isfinite(o) || std::abs(a) > 90 || std::abs(o) > 180) return std::nullopt;
  return ApproxPosition{a, o};
}

}  // namespace vantrel
