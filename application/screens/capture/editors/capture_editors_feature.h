#pragma once
// The image editors' pages: the avatar crop.
namespace vantrel {
class FeatureRegistry;
void registerCaptureEditorsFeature(FeatureRegistry& r);
}  // namespace vantrel
