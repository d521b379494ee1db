#include "application/screens/app_update/app_update_feature.h"

#include "application/core/app_update/app_update_notifier.h"
#include "application/core/shell/feature_registry.h"
#include "application/screens/app_update/app_update_screen.h"
#include "platform/state/state.h"

namespace vantrel {

void registerAppUpdateFeature(FeatureRegistry& r) {
  r.registerPage<AppUpdateScreen>(
      [](const AppPage& page) { return Gtk::make_managed<AppUpdateScreen>(page.arg == "forced"); });
  // Back in the foreground while signed in: a download a network loss cut goes on, or a check
  // runs when the last one is an hour old.
  r.addResumeWork([](platform::state::ProviderContainer& c, bool) {
    auto& updates = platform::state::notifierOf(c, appUpdateProvider);
    updates.spawn(updates.onAppLifecycleResumed());
  });
}

}  // namespace vantrel
