#pragma once
// The in-app keyboard's registration: its start-up preload step (the stored options, then the
// notifiers that already exist take the loaded values).
namespace vantrel {

class FeatureRegistry;

void registerKeyboardFeature(FeatureRegistry& registry);

}  // namespace vantrel
