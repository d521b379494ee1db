#include "application/core/nudges/nudges_feature.h"

#include "application/core/shell/feature_registry.h"

namespace vantrel {

// The listener is not built yet: its watch and its event hold their places while signed in.
void registerNudgesFeature(FeatureRegistry& r) {
  r.addServiceWatch("nudgeSocketBootstrapProvider", ServiceWatchScope::signedIn);
  r.addRealtimeSubscription(kNudgeReceived, ServiceWatchScope::signedIn);
}

}  // namespace vantrel
