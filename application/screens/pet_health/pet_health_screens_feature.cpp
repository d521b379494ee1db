#include "application/screens/pet_health/pet_health_screens_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/screens/pet_health/kitten_health_detail_screen.h"
#include "application/screens/pet_health/kitten_health_list_screen.h"

namespace vantrel {

void registerPetHealthScreensFeature(FeatureRegistry& r) {
  r.registerPage<KittenHealthListScreen>();
  r.registerPage<KittenHealthDetailScreen>();
}

}  // namespace vantrel
