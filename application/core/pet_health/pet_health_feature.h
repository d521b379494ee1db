#pragma once
// Pet health's start-up step (the stored status read into memory) and its signed-in services:
// the weight changes kept alive (with their hourly refresh) while a user is signed in; the pet
// list's slot holds its place.
namespace vantrel {

class FeatureRegistry;

void registerPetHealthFeature(FeatureRegistry& registry);

}  // namespace vantrel
