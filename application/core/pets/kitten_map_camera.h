#pragma once
// Where the pet map's camera goes: onto the pets, onto the home zone, or onto a set of points,
// with 36 px of padding and zoom 17 as the floor of a fit.
#include <vector>

#include "application/core/pets/kitten_zones.h"
#include "application/core/pets/map_projection.h"

namespace vantrel {

inline constexpr const char* kKittenMapDefaultCenterKey = "kitten_map_default_center";  // "lat,lng"
MapLatLng kittenMapDefaultCenter();

struct KittenMapCameraTarget {
  MapLatLng center;
  double zoom = 17;
  bool operator==(const KittenMapCameraTarget&) const = default;
};
// One point: it at `singlePointZoom`; several: their bounding box with the padding (at most 23),
// no shallower than `minZoom`. None without points or without a laid-out view.
std::optional<KittenMapCameraTarget> fitKittenMapToPoints(const std::vector<MapLatLng>& points, double width,
                                                          double height, double padding = 36, double minZoom = 18,
                                                          double singlePointZoom = 18);
// The safe zone when it holds every pet, else the pets, else the safe zone, else the default
// home view.
KittenMapCameraTarget kittenMapTrackingView(const std::vector<GeofenceZone>& zones, const std::vector<MapLatLng>& pets,
                                            double width, double height);
KittenMapCameraTarget kittenMapHomeView(const std::vector<GeofenceZone>& zones, double width, double height);

}  // namespace vantrel
