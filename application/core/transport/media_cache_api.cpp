/*
 * Keeps one process-wide weak reference to the client, so the getter gives null before any set and
 * after the client is gone.
 */
#include "application/core/transport/media_cache_api.h"

namespace vantrel {

namespace {
std::weak_ptr<ApiClient>& current() {
  static std::weak_ptr<ApiClient> api;
  return api;
}
}  // namespace

void setMediaCacheApiClient(std::weak_ptr<ApiClient> api) { current() = std::move(api); }
std::shared_ptr<ApiClient> mediaCacheApiClient() { return current().lock(); }

}  // namespace vantrel
