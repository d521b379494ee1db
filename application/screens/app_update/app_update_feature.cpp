#include "application/screens/app_update/app_update_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/screens/app_update/app_update_screen.h"

namespace vantrel {

void registerAppUpdateFeature(FeatureRegistry& r) {
  r.registerPage<AppUpdateScreen>(
      [](const AppPage& page) { return Gtk::make_managed<AppUpdateScreen>(page.arg == "forced"); });
}

}  // namespace vantrel
