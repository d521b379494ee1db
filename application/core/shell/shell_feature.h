#pragma once
// The shell's own start-up steps: the app identity (2), the session position (22), the layout
// mode (23) and the language (29).
namespace vantrel {

class FeatureRegistry;

void registerShellFeature(FeatureRegistry& registry);

}  // namespace vantrel
