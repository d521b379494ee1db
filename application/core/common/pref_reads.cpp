/*
 * Reads stored preferences one key at a time and turns missing or unreadable values into a
 * fallback or an empty result.
 */
#include "application/core/common/pref_reads.h"

#include <glib.h>

#include <cmath>

#include "platform/json/bounded_json.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {
platform::prefs::Preferences& prefs() { return platform::prefs::Preferences::instance(); }
}  // namespace

bool storedFlag(const char* key, bool fallback) { return prefs().getBool(key).value_or(fallback); }

std::string storedText(const char* key) { return prefs().getString(key).value_or(""); }

std::optional<std::string> storedOptionalText(const char* key) { return prefs().getString(key); }

std::optional<long long> storedNumber(const char* key) {
  // The integer form wins; a double is rounded to the nearest whole number, so 2.5 reads as 3.
  if (auto i = prefs().getInt(key)) return *i;
  if (auto d = prefs().getDouble(key)) return static_cast<long long>(std::llround(*d));
  return std::nullopt;
}

std::optional<nlohmann::json> storedJsonCache(const char* key, const char* failureLine) {
  auto raw = prefs().getString(key);
  if (!raw) return std::nullopt;
  auto parsed = platform::json::tryParse(*raw);
  // Only damaged text is logged; a missing value returned earlier and is no failure.
  if (!parsed && failureLine) g_message("%s%s", failureLine, "not JSON, or nested too deeply");
  return parsed;
}

}  // namespace vantrel
