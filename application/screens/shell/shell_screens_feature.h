#pragma once
// The shell's own page: the splash shown while the session starts.
namespace vantrel {

class FeatureRegistry;

void registerShellScreensFeature(FeatureRegistry& registry);

}  // namespace vantrel
