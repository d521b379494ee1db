#pragma once
// The device's copy of one account's web-app catalog ("web_apps_cache_v1"): whose it is, the
// catalog, and whether it holds changes the server has not confirmed. One record serves one
// account; the first write for another user replaces it, signing out keeps it.
#include <optional>
#include <string>

#include "application/models/web_apps/web_app_records.h"

namespace vantrel {

inline constexpr const char* kWebAppsCacheKey = "web_apps_cache_v1";

struct WebAppsCacheRecord {
  std::string ownerId;
  WebAppsCatalog catalog;
  bool pending = false;
  bool operator==(const WebAppsCacheRecord&) const = default;
};

// None when the stored text is missing or is no JSON object.
std::optional<WebAppsCacheRecord> readWebAppsCacheRecord();
// The start-up read into the in-memory copy; any failure leaves it empty.
void preloadWebAppsCache();
const std::optional<WebAppsCacheRecord>& webAppsCacheCopy();
// Replaces the in-memory copy and stores the record. resetPreloadsForTesting() empties the copy.
void writeWebAppsCache(const WebAppsCacheRecord& record);

}  // namespace vantrel
