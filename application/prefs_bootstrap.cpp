#include "application/prefs_bootstrap.h"

#include "application/core/shell/feature_registry.h"
#include "application/core/shell/window_focus.h"
#include "application/features.h"

namespace vantrel {

platform::Task<void> bootstrapPrefsAndDesktopWindow(platform::state::ProviderContainer& container, std::vector<int>* trace) {
  ensureFeaturesRegistered();
  // A copy: a step may register or replace work while we run.
  const auto steps = featureRegistry().preloadSteps();
  for (const auto& step : steps) {
    if (trace) trace->push_back(step.number);
    if (!step.run) continue;
    auto run = step.run(container);
    co_await std::move(run);
  }
  deferAfterFrame([] { featureRegistry().runAfterBootstrap(); });
}

}  // namespace vantrel
