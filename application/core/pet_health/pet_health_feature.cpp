#include "application/core/pet_health/pet_health_feature.h"

#include "application/core/pet_health/vetrane_health_cache.h"
#include "application/core/pet_health/vetrane_kittens_providers.h"
#include "application/core/pet_health/vetrane_prefs.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/feature_registry.h"

namespace vantrel {

namespace {

// After the saved app configuration and before the language.
platform::Task<void> healthStatusStep(platform::state::ProviderContainer& c) {
  co_await preloadVetraneHealthStatusFromDisk(c.read(sessionEnvironmentProvider)->localDbDirectory);
}

}  // namespace

void registerPetHealthFeature(FeatureRegistry& r) {
  r.addPreloadStep(28, "pet health", healthStatusStep);
  r.addServiceWatch("vetraneWeightDiffsBootstrapProvider", ServiceWatchScope::signedIn,
                    [](platform::state::ProviderContainer& c) { return keepAlive(c, vetraneWeightDiffsBootstrapProvider); });
  r.addServiceWatch("vetraneKittensListBootstrapProvider", ServiceWatchScope::signedIn,
                    [](platform::state::ProviderContainer& c) { return keepAlive(c, vetraneKittensListBootstrapProvider); });
  // The cache rows go with the local database's sign-out clear; the statuses kept in memory go
  // here, so a second user starts from an unknown status whatever the listeners' order.
  r.addSignedInWork({.end = [] { forgetVetraneStatusesForSignOut(); }});
}

}  // namespace vantrel
