/*
 * Connects the media cache to callers that reach it through hooks. The prefetcher receives a
 * download, a URL resolver and a test for a file already cached, while state code receives a
 * function that drops what is kept for a URL. The registration queues the evictor as launch work
 * and leaves the prefetch hooks to a warm-up.
 */
#include "application/services/media/cache/media_cache_feature.h"

#include "application/core/chat/prefs/media_prefetch.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/data/state_inputs.h"
#include "application/core/shell/feature_registry.h"
#include "application/services/media/cache/media_cache.h"
#include "application/services/media/cache/sent_media_preview.h"

namespace vantrel {

namespace {
platform::Task<void> prefetchOne(std::shared_ptr<ApiClient> api, std::string url) {
  auto fetch = MediaCache::getFile(std::move(api), std::move(url));
  co_await std::move(fetch);
}
}  // namespace

void installMediaPrefetchFetcher() {
  MediaPrefetch::instance().setFetcher(
      &prefetchOne, [](const std::shared_ptr<ApiClient>& api, const std::string& url) { return MediaCache::resolveUrl(api, url); },
      [](const std::shared_ptr<ApiClient>& api, const std::string& key) {
        return MediaCache::cachedFile(api, key).has_value();
      });
}

void installMediaCacheEvictor(platform::state::ProviderContainer& container) {
  setInput(container, mediaCacheEvictUrlInputProvider, std::function<void(const std::string&)>([](const std::string& url) {
             // The URL is also the key that tags copies of sent files, so the cached file and
             // those copies go together.
             MediaCache::evictUrl(nullptr, url);
             removeSentMediaPreviewsOf(url);
           }));
}

void registerMediaCacheFeature(FeatureRegistry& r) {
  r.addLaunchWork(LaunchPhase::beforeSession, [](const LaunchContext&) { installMediaCacheEvictor(appProviderContainer()); });
  r.addWarmUp([]() -> platform::Task<void> {
    // The cache is readied before the prefetcher gets hooks that call into it.
    MediaCache::ensureReady();
    installMediaPrefetchFetcher();
    co_return;
  });
}

}  // namespace vantrel
