#pragma once

namespace vantrel {

class FeatureRegistry;

// The admin menu page.
void registerAdminScreensFeature(FeatureRegistry& r);

}  // namespace vantrel
