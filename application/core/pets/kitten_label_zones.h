#pragma once
// The yard labels among the zones: zones of type "label" that name parts of the garden, the
// points a map fits to show them and the spot a label's name sits on.
#include <vector>

#include "application/core/pets/map_projection.h"
#include "application/models/pets/kitten_models.h"

namespace vantrel {

inline constexpr const char* kKittenLabelZoneColor = "#FFC107";

// The labels, enabled or not, in list order.
std::vector<GeofenceZone> kittenLabelGeofenceZones(const std::vector<GeofenceZone>& zones);
// Every corner of every given zone, in order.
std::vector<MapLatLng> kittenLabelZoneMapPoints(const std::vector<GeofenceZone>& zones);
// The mean of the corners; the map's default centre for none.
MapLatLng kittenLabelZoneCentroid(const std::vector<GeoPoint>& polygon);

}  // namespace vantrel
