/*
 * Holds the process-wide copy of the morning-routine switch and fills it from the stored
 * preference in preload step 17, which then hands the value to the notifier and to the hydration
 * hook, if one is set.
 */
#include "application/core/assistant/assistant_feature.h"

#include "application/core/assistant/morning_routine.h"
#include "application/core/common/pref_reads.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/shell/preloaded_value.h"
#include "platform/state/state.h"

namespace vantrel {

namespace {

PreloadedValue<bool>& morningRoutine() {
  // Built on first use, so it does not depend on the order in which static objects are set up.
  static PreloadedValue<bool> v(true);
  return v;
}

std::function<void(platform::state::ProviderContainer&)>& hydration() {
  static std::function<void(platform::state::ProviderContainer&)> f;
  return f;
}

platform::Task<void> assistantStep(platform::state::ProviderContainer& c) {
  // Set before the notifier is touched, because its build() starts from this copy; hydrate then
  // corrects one built earlier.
  morningRoutine().set(loadSavedMorningRoutineEnabled());
  platform::state::notifierOf(c, orlaineMorningRoutineProvider).hydrate(morningRoutine().get());
  // Calling an empty std::function would throw.
  if (hydration()) hydration()(c);
  co_return;
}

}  // namespace

bool loadSavedMorningRoutineEnabled() { return storedFlag(kMorningRoutinePrefKey, true); }
bool preloadedMorningRoutineEnabled() { return morningRoutine().get(); }
void setPreloadedMorningRoutineEnabled(bool on) { morningRoutine().set(on); }

void setMorningRoutineHydration(std::function<void(platform::state::ProviderContainer&)> hydrate) {
  hydration() = std::move(hydrate);
}

void registerAssistantFeature(FeatureRegistry& r) {
  r.addPreloadStep(17, "assistant", assistantStep);
}

}  // namespace vantrel
