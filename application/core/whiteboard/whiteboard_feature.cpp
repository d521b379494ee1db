#include "application/core/whiteboard/whiteboard_feature.h"

#include "application/core/shell/feature_registry.h"

namespace vantrel {

// The board is not built yet: its events are declared, and counted, while signed in.
void registerWhiteboardFeature(FeatureRegistry& r) {
  for (auto event : {kWhiteboardStroke, kWhiteboardStrokeLive, kWhiteboardUndo, kWhiteboardClear, kWhiteboardBlank,
                     kWhiteboardRestore, kWhiteboardViewport, kWhiteboardImageAdded, kWhiteboardImageUpdated,
                     kWhiteboardImageRemoved})
    r.addRealtimeSubscription(event, ServiceWatchScope::signedIn);
}

}  // namespace vantrel
