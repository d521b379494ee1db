#pragma once
// The media cache's start-up: the index repaired and loaded before the first frame, and the chat
// core's prefetch handed its download and lookup.
namespace vantrel {

class FeatureRegistry;

void registerMediaCacheFeature(FeatureRegistry& registry);
// Installs the prefetch download (also done by the registration); tests call it directly.
void installMediaPrefetchFetcher();

}  // namespace vantrel
