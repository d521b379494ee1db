#pragma once
// The pet maps' two layer switches: the zones ("kitten_map_show_geofences") and the yard labels
// ("kitten_map_show_label_zones"), both on when never set. Each starts from the value the start-up
// read (or set since); a change is published first and then written.
#include "application/core/pets/pets_feature.h"
#include "platform/state/providers.h"

namespace vantrel {

void storeKittenMapLayerToggle(const char* key, bool on);

template <bool PetMapStartupPrefs::*Field, const char* Key>
class KittenMapLayerToggleNotifier : public platform::state::Notifier<bool> {
 public:
  bool build() override { return preloadedPetMapStartupPrefs().*Field; }
  void setVisible(bool on) {
    preloadedPetMapStartupPrefsForUpdate().*Field = on;
    setState(on);
    storeKittenMapLayerToggle(Key, on);
  }
  void toggle() { setVisible(!state()); }
};

inline constexpr char kShowGeofencesOnMapKey[] = "kitten_map_show_geofences";
inline constexpr char kShowLabelZonesOnMapKey[] = "kitten_map_show_label_zones";

using ShowGeofencesOnMapNotifier = KittenMapLayerToggleNotifier<&PetMapStartupPrefs::showGeofences, kShowGeofencesOnMapKey>;
using ShowLabelZonesOnMapNotifier = KittenMapLayerToggleNotifier<&PetMapStartupPrefs::showLabelZones, kShowLabelZonesOnMapKey>;
extern const platform::state::NotifierProvider<ShowGeofencesOnMapNotifier> showGeofencesOnMapProvider;
extern const platform::state::NotifierProvider<ShowLabelZonesOnMapNotifier> showLabelZonesOnMapProvider;

}  // namespace vantrel
