#pragma once
// Pet health's signed-in services: the weight changes kept alive (with their hourly refresh)
// while a user is signed in; the pet list's slot holds its place.
namespace vantrel {

class FeatureRegistry;

void registerPetHealthFeature(FeatureRegistry& registry);

}  // namespace vantrel
