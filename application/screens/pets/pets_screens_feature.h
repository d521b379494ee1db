#pragma once

namespace vantrel {

class FeatureRegistry;

// The pet map.
void registerPetsScreensFeature(FeatureRegistry& r);

}  // namespace vantrel
