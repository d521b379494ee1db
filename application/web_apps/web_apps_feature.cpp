#include "application/web_apps/web_apps_feature.h"

#include "application/core/common/pref_reads.h"
#include "application/core/home/home_module_sources.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/shell/preloaded_value.h"

namespace vantrel {

namespace {

PreloadedValue<std::optional<nlohmann::json>>& cache() {
  static PreloadedValue<std::optional<nlohmann::json>> v;
  return v;
}

platform::Task<void> webAppsStep(platform::state::ProviderContainer&) {
  cache().set(loadWebAppsCache());
  co_return;
}

}  // namespace

std::optional<nlohmann::json> loadWebAppsCache() { return storedJsonCache("web_apps_cache_v1", nullptr); }
const std::optional<nlohmann::json>& preloadedWebAppsCache() { return cache().get(); }

void installHomeWebAppsCache() {
  setHomeWebAppsCacheReader([] { return preloadedWebAppsCache(); });
}

void registerWebAppsFeature(FeatureRegistry& r) {
  installHomeWebAppsCache();
  r.addPreloadStep(21, "web apps", webAppsStep);
  r.addRealtimeSubscription(kWebAppsUpdated, ServiceWatchScope::signedIn);  // the catalog refresh is not built yet
}

}  // namespace vantrel
