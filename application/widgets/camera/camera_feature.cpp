/*
 * Passes the application states reported by the feature registry on to the camera screen, through
 * a listener added at registration.
 */
#include "application/widgets/camera/camera_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/widgets/camera/talvo_camera_screen.h"

namespace vantrel {

void registerCameraFeature(FeatureRegistry& r) {
  r.addLifecycleListener([](const std::string& state) { TalvoCameraScreen::notifyLifecycle(state); });
}

}  // namespace vantrel
