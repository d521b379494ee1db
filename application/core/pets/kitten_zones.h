#pragma once
// Where a tracked pet is shown and which zone holds it: the display position (smoothed or raw
// GPS fix, the home-snap settings), the winning zone at a point, and whether the pet is outside
// its safe zones.
#include <cstdint>
#include <optional>
#include <vector>

#include "application/core/pets/location_map.h"
#include "application/models/pets/kitten_models.h"

namespace vantrel {

enum class KittenMapHomeSnapMode { defaultSnap, off, staleOnly };
// "stale_only" and "off"; anything else is the default.
KittenMapHomeSnapMode kittenHomeSnapModeFromWire(const std::optional<std::string>& wire);

struct KittenMapPositionPrefs {
  bool useRawGps = false;
  KittenMapHomeSnapMode homeSnapMode = KittenMapHomeSnapMode::defaultSnap;
};

// The server put the pet at home while a believable raw fix, more than 80 m off, says otherwise.
bool kittenMapGhostHomeSnapLikely(const TractivePet& pet, Timestamp now);
std::optional<MapLatLng> kittenMapDisplayCoords(const TractivePet& pet, const KittenMapPositionPrefs& prefs,
                                                Timestamp now);

// The house zone is the one with the id "house:main"; the names "House" and "In House" count
// only for precedence and for readers of the server's zone name.
bool geofenceZoneIsHouse(const GeofenceZone& zone);
bool isHouseGeofenceZoneName(const std::optional<std::string>& name);
// "#RRGGBB" as an opaque colour, else the type's colour (danger, safe, label, other).
std::uint32_t geofenceZoneColor(const std::string& type, const std::optional<std::string>& color);

// Even-odd ray cast, latitude as the vertical axis.
bool pointInPolygon(MapLatLng p, const std::vector<MapLatLng>& polygon);
// The enabled zone containing the point that wins: danger first, then the house, then the rest;
// within a tier the smallest, then the first listed.
// The usable polygons of each zone list are remembered by the list's content.
std::optional<GeofenceZone> resolveKittenZoneAt(const std::vector<GeofenceZone>& zones, double lat, double lng);
// How many zone lists that memo keeps at once.
std::size_t kittenZonePolygonMemoCapacity();
std::optional<GeofenceZone> kittenZoneForPet(const TractivePet& pet, const std::vector<GeofenceZone>& zones,
                                             const KittenMapPositionPrefs& prefs, Timestamp now);
// False without zones; true in no zone or in one that is neither safe nor a label.
bool kittenPetOutsideSafeZone(const TractivePet& pet, const std::vector<GeofenceZone>& zones,
                              const KittenMapPositionPrefs& prefs, Timestamp now);

}  // namespace vantrel
