#pragma once
// Reads of stored choices that never fail: a missing value, one of another type or a damaged JSON
// cache reads as the caller's default.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vantrel {

bool storedFlag(const char* key, bool fallback);
std::string storedText(const char* key);  // empty when missing
std::optional<std::string> storedOptionalText(const char* key);
// An integer setting also accepts a whole-number double (an older writer may have stored one).
std::optional<long long> storedNumber(const char* key);
// A JSON cache kept as text; damage reads as none (and logs `failureLine` with the reason, if given).
std::optional<nlohmann::json> storedJsonCache(const char* key, const char* failureLine);

}  // namespace vantrel
