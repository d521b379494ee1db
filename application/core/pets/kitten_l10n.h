#pragma once
// The texts that describe a tracked pet in the interface, in English or Hungarian: its activity,
// its zone with the zone's colour, how long ago it was updated and how old its last fix is; and
// the small readings beside its name: battery colour, tracker status and tracker picture.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "application/core/pets/kitten_zones.h"

namespace vantrel {

// "Sleeping", "Resting", else "Active".
std::string kittenActivityLabel(bool hungarian, const std::string& activityState);
// "House" for the house zone, else the zone's name.
std::string kittenGeofenceZoneName(bool hungarian, const GeofenceZone& zone);

struct KittenPetZoneUi {
  std::string label;
  std::uint32_t colour = 0;  // 0xAARRGGBB
  bool outside = false;      // red ring, emphasised zone text
  bool safeOrLabel = false;
  bool operator==(const KittenPetZoneUi&) const = default;
};
KittenPetZoneUi kittenPetZoneUi(bool hungarian, const TractivePet& pet, const std::vector<GeofenceZone>& zones,
                                std::uint32_t fallbackColour, const KittenMapPositionPrefs& prefs, Timestamp now);

// "Updated: 5 minutes ago" ("Updated: unknown" without a time), and the same after its ": ".
std::string kittenPositionUpdatedLabel(bool hungarian, const std::optional<Timestamp>& at, Timestamp now);
std::string kittenPositionUpdatedRelative(bool hungarian, const std::optional<Timestamp>& at, Timestamp now);
// "pin 5 min old": the fix's age, only when the fix is at least 90 s old and the tracker has not
// reported since (no sync, or one at least 90 s after the fix).
std::optional<std::string> kittenPositionFixSinceLabel(bool hungarian, const TractivePet& pet, Timestamp now);
std::string kittenPositionSinceLabel(bool hungarian, Timestamp fix, Timestamp now);

// Red to 13 %, deep orange to 34 %, orange to 64 %, else green (the value clamped to 0 … 100).
std::uint32_t kittenBatteryColor(int percent);

enum class KittenTrackerStatus { online, inaccurate, initializing, offline, unknown };
// From the status word (exact), else from the online flag; none with neither.
std::optional<KittenTrackerStatus> kittenTrackerStatusForPet(const TractivePet& pet);
struct KittenTrackerStatusLook {
  std::string text;
  std::uint32_t background = 0, foreground = 0;
};
KittenTrackerStatusLook kittenTrackerStatusLook(bool hungarian, KittenTrackerStatus status);

// The newer tracker family: a model number starting "TG7" or naming CAT6 / CAT-6 (any case).
bool kittenTrackerIsCat6(const std::optional<std::string>& model);
// The tracker's picture (a path under the assets folder) by family and colour; none without
// either text.
std::optional<std::string> kittenTrackerDeviceAsset(const std::optional<std::string>& hwEdition,
                                                    const std::optional<std::string>& model);
std::pair<double, double> kittenTrackerDeviceDisplaySize(const std::optional<std::string>& model);

}  // namespace vantrel
