#pragma once
// The media cache's start-up: the index repaired and loaded before the first frame, the chat
// core's prefetch handed its download and lookup, and state code its way to drop a URL's file.
namespace platform::state {
class ProviderContainer;
}

namespace vantrel {

class FeatureRegistry;

void registerMediaCacheFeature(FeatureRegistry& registry);
// Installs the prefetch download (also done by the registration); tests call it directly.
void installMediaPrefetchFetcher();
// Fills `mediaCacheEvictUrlInputProvider` of the container with the cache's eviction by URL (the
// registration does it for the application's container before the session starts).
void installMediaCacheEvictor(platform::state::ProviderContainer& container);

}  // namespace vantrel
