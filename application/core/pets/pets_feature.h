#pragma once
// The pets' start-up values: the map and tracking switches and the cached tracking state.
#include <functional>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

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
// The cached tracking state as decoded JSON; none when missing or damaged.
std::optional<nlohmann::json> loadKittenTrackingCache();

// What the bootstrap left (the defaults until the steps ran).
const PetMapStartupPrefs& preloadedPetMapStartupPrefs();
const std::optional<nlohmann::json>& preloadedKittenTrackingCache();

// A phone's resume refreshes the daily walk (after 800 ms) and the vitals (after 2 s).
void setKittenDailyWalkRefresh(std::function<void()> refresh);
void setKittenVitalsRefresh(std::function<void()> refresh);

// Steps 1 (map tile cache), 3 (tracking cache), 18 (map layers), 20 (tracking panels), 28 (health),
// the signed-in pet services and the resume refreshes. Pet health registers its own services
// (core/pet_health) just before.
void registerPetsFeature(FeatureRegistry& registry);

}  // namespace vantrel
