#pragma once
// Nudges: the socket listener that shows a received nudge while signed in.
namespace vantrel {

class FeatureRegistry;

void registerNudgesFeature(FeatureRegistry& registry);

}  // namespace vantrel
