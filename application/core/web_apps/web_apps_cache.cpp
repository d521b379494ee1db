/*
 * Keeps one web-app catalog record both in memory and as JSON text in the preferences. The
 * start-up preload parses the stored text into the in-memory copy, so later reads of that copy
 * need no parsing. A write updates both, memory first.
 */
#include "application/core/web_apps/web_apps_cache.h"

#include "application/core/common/pref_reads.h"
#include "application/core/shell/preloaded_value.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

PreloadedValue<std::optional<WebAppsCacheRecord>>& preloaded() {
  static PreloadedValue<std::optional<WebAppsCacheRecord>> v;
  return v;
}
std::optional<WebAppsCacheRecord>& copy() { return preloaded().value(); }

}  // namespace

std::optional<WebAppsCacheRecord> readWebAppsCacheRecord() {
  const auto raw = storedJsonCache(kWebAppsCacheKey, "web apps cache: ");
  if (!raw || !raw->is_object()) return std::nullopt;
  WebAppsCacheRecord r;
  // A missing or wrongly typed field keeps its default: a stored "pending": 1 is a number, not a
  // boolean, and reads as false.
  if (const auto it = raw->find("ownerId"); it != raw->end() && it->is_string()) r.ownerId = it->get<std::string>();
  if (const auto it = raw->find("catalog"); it != raw->end() && it->is_object()) r.catalog = WebAppsCatalog::fromJson(*it);
  if (const auto it = raw->find("pending"); it != raw->end() && it->is_boolean()) r.pending = it->get<bool>();
  return r;
}

void preloadWebAppsCache() {
  try {
    copy() = readWebAppsCacheRecord();
  } catch (const std::exception&) {
    // Empties the copy, so a failed read cannot leave an older record in it.
    copy().reset();
  }
}

const std::optional<WebAppsCacheRecord>& webAppsCacheCopy() { return copy(); }

void writeWebAppsCache(const WebAppsCacheRecord& record) {
  copy() = record;
  nlohmann::ordered_json o;
  o["ownerId"] = record.ownerId;
  o["catalog"] = record.catalog.toJson();
  o["pending"] = record.pending;
  platform::prefs::Preferences::instance().setString(kWebAppsCacheKey, o.dump());
}

}  // namespace vantrel
