#include "application/core/whiteboard/whiteboard_feature.h"

#include "application/core/shell/feature_registry.h"

namespace vantrel {

// The board's events are declared (and counted) while signed in; the board's notifier
// (whiteboard_controller.h) consumes them once the board screen has first read it.
void registerWhiteboardFeature(FeatureRegistry& r) {
  for (auto event : {kWhiteboardStroke, kWhiteboardStrokeLive, kWhiteboardUndo, kWhiteboardClear, kWhiteboardBlank,
                     kWhiteboardRestore, kWhiteboardViewport, kWhiteboardImageAdded, kWhiteboardImageUpdated,
                     kWhiteboardImageRemoved})
    r.addRealtimeSubscription(event, ServiceWatchScope::signedIn);
}

}  // namespace vantrel
