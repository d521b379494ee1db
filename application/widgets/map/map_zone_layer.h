#pragma once
// What the pet maps draw over the tiles besides the pets: zone polygons, the sketch of a zone
// being drawn, and the base layer of a map style.
#include <cstdint>
#include <vector>

#include <cairomm/context.h>

#include "application/core/pets/kitten_map_tiles.h"
#include "application/core/pets/map_projection.h"
#include "application/models/pets/kitten_models.h"

namespace vantrel {

class MapView;

struct MapZoneStyle {
  bool labelsOnly = false;  // the yard labels; else every enabled zone that is not one
  double fillAlpha = 0.2;
  double lineWidth = 2.0;
};
// Enabled zones of at least 3 corners, filled in their colour and outlined, round joins.
void paintMapZones(const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v, const std::vector<GeofenceZone>& zones,
                   const MapZoneStyle& style);

// A sketch in drawing order: an open line through 2 or more corners (3 px, never closed back to
// the first) and a 14 px dot on each corner.
void paintMapSketch(const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v, const std::vector<GeoPoint>& corners,
                    std::uint32_t argb);

void setArgbSource(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb, double alpha);

// The satellite or street tiles of a style as the map's base layer.
void applyKittenMapStyle(MapView& map, KittenMapStyle style);
// The garden picture from the product server over the base layer (every pet map has it).
void applyKittenGardenOverlay(MapView& map);

}  // namespace vantrel
