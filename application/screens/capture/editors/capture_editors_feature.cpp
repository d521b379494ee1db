#include "application/screens/capture/editors/capture_editors_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/screens/capture/editors/avatar_crop_screen.h"

namespace vantrel {

void registerCaptureEditorsFeature(FeatureRegistry& r) { r.registerPage<AvatarCropScreen>(); }

}  // namespace vantrel
