/*
 * Registers the pet pages with the feature registry and passes lifecycle states on to the tracking
 * screen.
 */
#include "application/screens/pets/pets_screens_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/screens/pets/kitten_geofences_screen.h"
#include "application/screens/pets/kitten_history_screen.h"
#include "application/screens/pets/kitten_house_geofence_screen.h"
#include "application/screens/pets/kitten_label_zones_screen.h"
#include "application/screens/pets/kitten_tracking_screen.h"
#include "application/screens/pets/kitten_viewers_screen.h"
#include "application/screens/pets/settings_kitten_screen.h"

namespace vantrel {

void registerPetsScreensFeature(FeatureRegistry& r) {
  // Only the class is given here. The settings screen opens pages by a type name, such as
  // "KittenViewersScreen", which is that class's kPageType.
  r.registerPage<KittenTrackingScreen>();
  r.registerPage<KittenGeofencesScreen>();
  r.registerPage<KittenHistoryScreen>();
  r.registerPage<KittenHouseGeofenceScreen>();
  r.registerPage<KittenLabelZonesScreen>();
  r.registerPage<SettingsKittenScreen>();
  r.registerPage<KittenViewersScreen>();
  // Captures nothing and calls a static function, so it does not depend on an open tracking
  // screen.
  r.addLifecycleListener([](const std::string& state) { KittenTrackingScreen::notifyLifecycle(state); });
}

}  // namespace vantrel
