#pragma once
// The assistant's morning routine at start-up. A routine notifier that exists before step 17 is
// corrected through the hydration set here.
#include <functional>

namespace platform::state {
class ProviderContainer;
}

namespace vantrel {

class FeatureRegistry;

bool loadSavedMorningRoutineEnabled();
bool preloadedMorningRoutineEnabled();  // true until step 17 ran
// The process-wide copy of the switch, kept by every local write.
void setPreloadedMorningRoutineEnabled(bool on);
void setMorningRoutineHydration(std::function<void(platform::state::ProviderContainer&)> hydrate);

void registerAssistantFeature(FeatureRegistry& registry);

}  // namespace vantrel
