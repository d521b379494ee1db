#include "application/core/nudges/nudges_feature.h"

#include "application/core/shell/feature_registry.h"

namespace vantrel {

// The listener is not built yet: its watch holds its place while signed in.
void registerNudgesFeature(FeatureRegistry& r) {
  r.addServiceWatch("nudgeSocketBootstrapProvider", ServiceWatchScope::signedIn);
}

}  // namespace vantrel
