#pragma once
namespace vantrel {
class FeatureRegistry;
// The pet-health list and each cat's page.
void registerPetHealthScreensFeature(FeatureRegistry& r);
}  // namespace vantrel
