/*
 * Converts between geographic points, world pixels at a fractional zoom and screen positions in a
 * viewport that may be rotated, and lists the tiles to draw for such a view. Every conversion
 * takes its scale from mapWorldSize, so pixels are comparable only when they were computed at the
 * same zoom. The screen conversions rotate about the viewport's centre, while the tile list stays
 * in the unrotated frame and leaves the rotation to whoever draws it.
 */
#include "application/core/pets/map_projection.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

double clampMercatorLatitude(double lat) { return std::clamp(lat, -kMercatorMaxLatitude, kMercatorMaxLatitude); }

double mapWorldSize(double zoom) { return static_cast<double>(kStaticMapTileSize) * std::exp2(zoom); }

MapPoint mapWorldPixelAt(MapLatLng p, double zoom) {
  const double world = mapWorldSize(zoom);
  const double phi = clampMercatorLatitude(p.lat) * M_PI / 180.0;
  return {(p.lng + 180.0) / 360.0 * world, (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / M_PI) / 2.0 * world};
}

MapLatLng mapLatLngAtWorld(double x, double y, double zoom) {
  const double world = mapWorldSize(zoom);
  const double n = M_PI * (1.0 - 2.0 * y / world);
  return {std::atan(std::sinh(n)) * 180.0 / M_PI, x / world * 360.0 - 180.0};
}

// Screen y points down, so a positive angle turns clockwise: at 90 degrees, a point 10 pixels east
// of the centre lands 10 pixels below it.
MapPoint MapViewport::toScreen(MapLatLng p) const {
  const MapPoint c = mapWorldPixelAt(center, zoom), w = mapWorldPixelAt(p, zoom);
  const double dx = w.x - c.x, dy = w.y - c.y, a = rotationDegrees * M_PI / 180.0;
  return {width / 2 + dx * std::cos(a) - dy * std::sin(a), height / 2 + dx * std::sin(a) + dy * std::cos(a)};
}

// Undoes toScreen in reverse order, turning back by the negated angle before adding the centre's
// world pixel; a change to one must be mirrored in the other. Latitudes beyond the Mercator limit
// do not survive the round trip, as toScreen clamps them.
MapLatLng MapViewport::toGeo(MapPoint s) const {
  const double sx = s.x - width / 2, sy = s.y - height / 2, a = -rotationDegrees * M_PI / 180.0;
  const double dx = sx * std::cos(a) - sy * std::sin(a), dy = sx * std::sin(a) + sy * std::cos(a);
  const MapPoint c = mapWorldPixelAt(center, zoom);
  return mapLatLngAtWorld(c.x + dx, c.y + dy, zoom);
}

// Mercator enlarges lengths by 1 / cos(latitude), so a pixel at 60 degrees spans half the metres
// it does on the equator.
double MapViewport::metersPerPixel() const {
  return 40075016.686 * std::cos(clampMercatorLatitude(center.lat) * M_PI / 180.0) / mapWorldSize(zoom);
}

int mapTileZoomFor(double zoom, int nativeMaxZoom) {
  // A zoom a hair under a whole level still takes that level's tiles (no blur from rounding).
  return std::clamp(static_cast<int>(std::floor(zoom + 1e-6)), 0, std::max(0, nativeMaxZoom));
}

std::vector<MapViewTile> mapViewTiles(const MapViewport& v, int nativeMaxZoom, int buffer) {
  std::vector<MapViewTile> out;
  if (!isFiniteMapCoord(v.center.lat, v.center.lng) || !std::isfinite(v.zoom) || v.width <= 0 || v.height <= 0)
    return out;
  const int z = mapTileZoomFor(v.zoom, nativeMaxZoom);
  // Tile side in pixels of the view's own zoom. With tiles ending at 16, a view at 17.5 draws them
  // at 256 * 2^1.5, about 724 pixels; at 15.5 it uses level 15 at about 362.
  const double size = kStaticMapTileSize * std::exp2(v.zoom - z);
  const long long tiles = 1LL << z;
  // A rotated view needs what its corners sweep: the half diagonal on both axes.
  const bool rotated = std::fmod(std::abs(v.rotationDegrees), 360.0) > 1e-9;
  const double halfW = rotated ? std::hypot(v.width, v.height) / 2 : v.width / 2;
  const double halfH = rotated ? halfW : v.height / 2;
  const MapPoint c = mapWorldPixelAt(v.center, v.zoom);
  const double left = c.x - halfW, top = c.y - halfH;
  const long long c0 = static_cast<long long>(std::floor(left / size)) - buffer;
  const long long c1 = static_cast<long long>(std::floor((c.x + halfW) / size)) + buffer;
  // Rows stop at the world's edges even with a buffer, whereas columns run on and are wrapped
  // below. A view wider than the world therefore lists the same tile address more than once, at
  // different x.
  const long long r0 = std::max(0LL, static_cast<long long>(std::floor(top / size)) - buffer);
  const long long r1 = std::min(tiles - 1, static_cast<long long>(std::floor((c.y + halfH) / size)) + buffer);
  // Bounds the loops and the list when tiles are tiny against the view; the result is then empty,
  // not cut short.
  if (c1 - c0 > 4096 || r1 - r0 > 4096) return out;
  for (long long col = c0; col <= c1; ++col) {
    const long long wrapped = ((col % tiles) + tiles) % tiles;
    for (long long row = r0; row <= r1; ++row)
      out.push_back({z, static_cast<int>(wrapped), static_cast<int>(row), col * size - c.x + v.width / 2,
                     row * size - c.y + v.height / 2, size});
  }
  const double cx = v.width / 2, cy = v.height / 2;
  // Compares tile centres with the view's centre; being stable, the sort leaves equally distant
  // tiles in column order.
  std::stable_sort(out.begin(), out.end(), [&](const MapViewTile& a, const MapViewTile& b) {
    return std::hypot(a.x + a.size / 2 - cx, a.y + a.size / 2 - cy) < std::hypot(b.x + b.size / 2 - cx, b.y + b.size / 2 - cy);
  });
  return out;
}

}  // namespace vantrel
