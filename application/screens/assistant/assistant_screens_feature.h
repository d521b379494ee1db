#pragma once

namespace vantrel {

class FeatureRegistry;

// The assistant's location-peek history page.
void registerAssistantScreensFeature(FeatureRegistry& r);

}  // namespace vantrel
