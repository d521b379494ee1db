#pragma once
// Every feature of the application, registered in one list.
namespace vantrel {

class FeatureRegistry;

// Registers each feature once into `registry`.
void registerFeatures(FeatureRegistry& registry);
// Fills the process's registry the first time it is called (a copy put back keeps its contents).
void ensureFeaturesRegistered();

}  // namespace vantrel
