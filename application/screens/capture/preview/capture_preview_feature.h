#pragma once

namespace vantrel {

class FeatureRegistry;

// Installs the capture preview as the opener of the share hand-off's photos and videos.
void installMediaCapturePreviewOpener();
void registerCapturePreviewFeature(FeatureRegistry& r);

}  // namespace vantrel
