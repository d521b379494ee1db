#pragma once
// The pets' start-up values: the map and tracking switches and the cached tracking state.
#include <functional>
#include <optional>
#include <string_view>

#include "application/core/pets/kitten_tracking.h"

namespace vantrel {

class FeatureRegistry;

// The pet tracker's realtime update.
inline constexpr std::string_view kTractiveUpdate = "tractive:update";

struct PetMapStartupPrefs {
  bool showGeofences = true;
  bool showLabelZones = true;
  bool dangerPanelEnabled = true;
  bool homeClassicLayout = false;
};
PetMapStartupPrefs loadSavedPetMapStartupPrefs();

// What the bootstrap left (the defaults until the steps ran). The switches' notifiers start from
// these and keep them current, so a notifier made later starts from the value set since.
const PetMapStartupPrefs& preloadedPetMapStartupPrefs();
PetMapStartupPrefs& preloadedPetMapStartupPrefsForUpdate();
// The cached tracking state the bootstrap read; the tracking notifier takes it once.
const std::optional<KittenTrackingState>& preloadedKittenTrackingCache();
std::optional<KittenTrackingState> takeKittenTrackingSeed();

// A phone's resume refreshes the daily walk (after 800 ms) and the vitals (after 2 s).
void setKittenDailyWalkRefresh(std::function<void()> refresh);
void setKittenVitalsRefresh(std::function<void()> refresh);

// Steps 1 (map tile cache), 3 (tracking cache), 18 (map layers), 20 (tracking panels), the
// signed-in pet services and the resume refreshes. Pet health registers its own step and services
// (core/pet_health) just before.
void registerPetsFeature(FeatureRegistry& registry);

}  // namespace vantrel
