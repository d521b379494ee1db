/*
 * Hooks the pet-health screens into the app: it registers their page types with the feature
 * registry and adds the sign-out work that deletes exported report files.
 */
#include "application/screens/pet_health/pet_health_screens_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/screens/pet_health/kitten_blood_test_screen.h"
#include "application/screens/pet_health/kitten_daily_activity_screen.h"
#include "application/screens/pet_health/kitten_health_detail_screen.h"
#include "application/screens/pet_health/kitten_health_list_screen.h"
#include "application/screens/pet_health/kitten_weight_activity_data_screen.h"
#include "application/screens/pet_health/kitten_weight_data_screen.h"
#include "application/screens/pet_health/vetrane_health_report_export.h"

namespace vantrel {

// Keeps no state of its own. The sign-out callback captures nothing, so it stays valid for as long
// as the registry holds it.
void registerPetHealthScreensFeature(FeatureRegistry& r) {
  r.registerPage<KittenHealthListScreen>();
  r.registerPage<KittenHealthDetailScreen>();
  r.registerPage<KittenBloodTestScreen>();
  r.registerPage<KittenDailyActivityScreen>();
  r.registerPage<KittenWeightDataScreen>();
  r.registerPage<KittenWeightActivityDataScreen>();
  // A report file holds the account's health data: it goes with the account.
  r.addSignedInWork({.end = [] { removeVetraneHealthReports(); }});
}

}  // namespace vantrel
