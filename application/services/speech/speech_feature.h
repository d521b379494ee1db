#pragma once
// The speech feature: the voice read-aloud speaks with.
namespace vantrel {

class FeatureRegistry;

void registerSpeechFeature(FeatureRegistry& registry);

}  // namespace vantrel
