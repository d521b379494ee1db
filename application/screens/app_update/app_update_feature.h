#pragma once
// The update page: forced (the client cut-off) or the ordinary one of the settings.
namespace vantrel {

class FeatureRegistry;

void registerAppUpdateFeature(FeatureRegistry& registry);

}  // namespace vantrel
