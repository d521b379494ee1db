#pragma once

namespace vantrel {

class FeatureRegistry;

// The in-app camera follows the application's pauses and resumes.
void registerCameraFeature(FeatureRegistry& r);

}  // namespace vantrel
