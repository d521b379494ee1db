#include "application/core/pet_health/pet_health_feature.h"

#include "application/core/pet_health/vetrane_prefs.h"
#include "application/core/shell/feature_registry.h"

namespace vantrel {

void registerPetHealthFeature(FeatureRegistry& r) {
  r.addServiceWatch("vetraneWeightDiffsBootstrapProvider", ServiceWatchScope::signedIn,
                    [](platform::state::ProviderContainer& c) { return keepAlive(c, vetraneWeightDiffsBootstrapProvider); });
  // Does nothing in this build.
  r.addServiceWatch("vetraneKittensListBootstrapProvider", ServiceWatchScope::signedIn);
}

}  // namespace vantrel
