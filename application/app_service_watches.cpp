#include "application/app_service_watches.h"

#include "application/features.h"

namespace vantrel {

std::vector<platform::Subscription> watchAppServices(platform::state::ProviderContainer& c, ServiceWatchScope scope) {
  ensureFeaturesRegistered();
  std::vector<platform::Subscription> subs;
  // A copy: a watch may register another while it subscribes.
  const auto watches = featureRegistry().serviceWatches();
  for (const auto& w : watches)
    if (w.scope == scope && w.watch) subs.push_back(w.watch(c));
  return subs;
}

}  // namespace vantrel
