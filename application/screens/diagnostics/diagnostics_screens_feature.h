#pragma once

namespace vantrel {

class FeatureRegistry;
// The diagnostic menu, the issue log and the offline states pages.
void registerDiagnosticsScreensFeature(FeatureRegistry& registry);

}  // namespace vantrel
