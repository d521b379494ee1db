/*
 * Builds the tile layers and tile addresses of the pet maps and decides which garden tiles are
 * worth asking for. A style becomes a layer, and the layer's id, not the style, then picks the
 * address scheme in kittenTileUrl. The garden overlay has its own layer, address and bounds, and a
 * tile is tested against those bounds in world pixels. Host and bounds are read from the
 * preferences on each call, so a changed setting counts from the next tile on.
 */
#include "application/core/pets/kitten_map_tiles.h"

#include <cmath>
#include <cstdio>

#include "application/core/pets/location_map.h"
#include "application/core/pets/map_projection.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

KittenMapStyle toggledKittenMapStyle(KittenMapStyle s) {
  return s == KittenMapStyle::standard ? KittenMapStyle::satellite : KittenMapStyle::standard;
}

KittenTileLayer kittenTileLayer(KittenMapStyle style, bool denseDisplay) {
  if (style == KittenMapStyle::satellite) return {.id = "kitten-map-satellite", .nativeMaxZoom = 18};
  return {.id = "kitten-map-standard", .nativeMaxZoom = 20, .retina = denseDisplay};
}

std::string kittenStreetTileHost() {
  auto v = platform::prefs::Preferences::instance().getString(kKittenStreetTileHostKey);
  return v && !v->empty() ? *v : std::string(kDefaultKittenStreetTileHost);
}

std::string kittenTileUrl(const KittenTileLayer& layer, int zoom, int column, int row) {
  if (layer.id == "kitten-map-satellite") return satelliteMapTileUrl(mapSatelliteTileBaseUrl(), zoom, column, row);
  // Trailing slashes go, since the path appended below starts with its own.
  std::string host = kittenStreetTileHost();
  while (!host.empty() && host.back() == '/') host.pop_back();
  // The sub-domain depends only on the tile, so its address stays the same from call to call and
  // the disk cache, keyed by address, finds it again. Column 5, row 6 gives 11 % 4 = 3, so "d".
  if (const auto at = host.find("{s}"); at != std::string::npos) {
    static constexpr const char* kSubdomains[] = {"a", "b", "c", "d"};
    host.replace(at, 3, kSubdomains[static_cast<unsigned>(column + row) % 4]);
  }
  return host + "/rastertiles/voyager/" + std::to_string(zoom) + "/" + std::to_string(column) + "/" + std::to_string(row) +
         (layer.retina ? "@2x" : "") + ".png";
}

KittenGardenBounds kittenGardenTileBounds() {
  // The demo household's garden (the development server draws its tiles).
  KittenGardenBounds b{{47.5151, 18.97855}, {47.5160, 18.97995}};
  if (auto v = platform::prefs::Preferences::instance().getString(kKittenGardenTileBoundsKey)) {
    double s = 0, w = 0, n = 0, e = 0;
    // The default is replaced whole or not at all. Both comparisons are strict, so a box crossing
    // the 180th meridian (west 179, east -179) is refused.
    if (std::sscanf(v->c_str(), "%lf,%lf,%lf,%lf", &s, &w, &n, &e) == 4 && isFiniteMapCoord(s, w) && isFiniteMapCoord(n, e) &&
        s < n && w < e && std::abs(s) <= 90 && std::abs(n) <= 90 && std::abs(w) <= 180 && std::abs(e) <= 180)
      b = {{s, w}, {n, e}};
  }
  return b;
}

KittenTileLayer kittenGardenTileLayer() {
  return {.id = "kitten-garden-drone-30m-orig", .nativeMaxZoom = kKittenGardenMaxZoom, .buffer = 1, .debounceMs = 300};
}

std::string kittenGardenTileUrl(const std::string& serverBase, int zoom, int column, int row) {
  std::string host = serverBase;
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host + "/garden_tiles/" + std::to_string(zoom) + "/" + std::to_string(column) + "/" + std::to_string(row) +
         ".png?v=30m-orig";
}

bool kittenGardenTileWanted(const KittenGardenBounds& bounds, int zoom, int column, int row) {
  if (zoom < kKittenGardenMinZoom || zoom > kKittenGardenMaxZoom || column < 0 || row < 0) return false;
  // Zoom 15 has 32768 tiles a side, so columns and rows run from 0 to 32767.
  const double tiles = std::exp2(zoom);
  if (column >= tiles || row >= tiles) return false;
  // The tile's square against the bounds, both in world pixels of that zoom.
  const MapPoint sw = mapWorldPixelAt(bounds.southWest, zoom), ne = mapWorldPixelAt(bounds.northEast, zoom);
  const double left = column * 256.0, top = row * 256.0;
  // World pixel y grows southward, so the south-west corner has the larger y. Touching an edge is
  // not enough: column 3 spans x 768 to 1024, and bounds starting at exactly 1024 begin in column
  // 4.
  return ne.x > left && sw.x < left + 256 && sw.y > top && ne.y < top + 256;
}

}  // namespace vantrel
