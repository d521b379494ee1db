#pragma once
// The projection every interactive map shares: Web Mercator world pixels at a fractional zoom,
// a viewport that may be rotated, and the tiles that cover it (deeper than a layer's own tiles
// go, its deepest tiles are drawn enlarged).
#include <vector>

#include "application/core/pets/location_map.h"

namespace vantrel {

// The Mercator formula runs away past this latitude; points beyond it sit on the map's edge.
inline constexpr double kMercatorMaxLatitude = 85.0511287798066;
double clampMercatorLatitude(double lat);

// 256 << zoom, for a fractional zoom.
double mapWorldSize(double zoom);
MapPoint mapWorldPixelAt(MapLatLng p, double zoom);
MapLatLng mapLatLngAtWorld(double x, double y, double zoom);

struct MapViewport {
  MapLatLng center;
  double zoom = 15;
  double rotationDegrees = 0;  // clockwise on screen
  double width = 0, height = 0;

  MapPoint toScreen(MapLatLng p) const;
  MapLatLng toGeo(MapPoint screen) const;
  // Metres a screen pixel spans at the centre.
  double metersPerPixel() const;
};

// One tile to draw: its address (column wrapped round the world) and its top-left in the
// viewport's unrotated frame (screen pixels before the rotation about the centre), `size` wide.
struct MapViewTile {
  int zoom = 0, column = 0, row = 0;
  double x = 0, y = 0, size = 256;
  bool operator==(const MapViewTile&) const = default;
};
// The tiles of a layer whose own tiles stop at `nativeMaxZoom`, with `buffer` rings beyond the
// view; nearest the centre first, so they load in the order the eye meets them.
int mapTileZoomFor(double zoom, int nativeMaxZoom);
std::vector<MapViewTile> mapViewTiles(const MapViewport& v, int nativeMaxZoom, int buffer);

}  // namespace vantrel
