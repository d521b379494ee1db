/*
 * Holds the two layer providers and the single write their toggles share, which keeps the
 * preferences include out of the template's header.
 */
#include "application/core/pets/kitten_map_prefs.h"

#include "platform/prefs/preferences.h"

namespace vantrel {

void storeKittenMapLayerToggle(const char* key, bool on) { platform::prefs::Preferences::instance().setBool(key, on); }

const platform::state::NotifierProvider<ShowGeofencesOnMapNotifier> showGeofencesOnMapProvider(
    {.name = "showGeofencesOnMap"});
const platform::state::NotifierProvider<ShowLabelZonesOnMapNotifier> showLabelZonesOnMapProvider(
    {.name = "showLabelZonesOnMap"});

}  // namespace vantrel
