#pragma once
// Nudges: the socket listener that shows a received nudge while signed in.
#include <string_view>

namespace vantrel {

class FeatureRegistry;

inline constexpr std::string_view kNudgeReceived = "nudge:received";

void registerNudgesFeature(FeatureRegistry& registry);

}  // namespace vantrel
