/*
 * Picks out the label zones, flattens zone corners into one list for fitting the map, and averages
 * the corners of one polygon.
 */
#include "application/core/pets/kitten_label_zones.h"

#include "application/core/pets/kitten_map_camera.h"

namespace vantrel {

std::vector<GeofenceZone> kittenLabelGeofenceZones(const std::vector<GeofenceZone>& zones) {
  std::vector<GeofenceZone> out;
  for (const auto& z : zones)
    if (z.type == "label") out.push_back(z);
  return out;
}

// Corners are passed on unchecked; fitKittenMapToPoints() drops those that are not finite.
std::vector<MapLatLng> kittenLabelZoneMapPoints(const std::vector<GeofenceZone>& zones) {
  std::vector<MapLatLng> out;
  for (const auto& z : zones)
    for (const auto& p : z.polygon) out.push_back({p.lat, p.lng});
  return out;
}

MapLatLng kittenLabelZoneCentroid(const std::vector<GeoPoint>& polygon) {
  // Also keeps the division below from dividing by zero. Each corner weighs the same, so latitudes
  // 0, 0 and 3 give 1.
  if (polygon.empty()) return kittenMapDefaultCenter();
  double lat = 0, lng = 0;
  for (const auto& p : polygon) {
    lat += p.lat;
    lng += p.lng;
  }
  return {lat / static_cast<double>(polygon.size()), lng / static_cast<double>(polygon.size())};
}

}  // namespace vantrel
