#include "application/screens/capture/editors/capture_editors_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/screens/capture/editors/avatar_crop_screen.h"
#include "application/screens/capture/editors/image_crop_editor.h"
#include "application/screens/capture/editors/image_draw_editor.h"

namespace vantrel {

void registerCaptureEditorsFeature(FeatureRegistry& r) {
  r.registerPage<AvatarCropScreen>();
  r.registerPage<ImageCropEditorScreen>();
  r.registerPage<ImageDrawEditorScreen>();
}

}  // namespace vantrel
