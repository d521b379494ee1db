#pragma once
// The base layers of the pet maps: satellite imagery or a street raster map, each from a host
// the settings name (the street host may begin with "{s}", filled with one of its four
// sub-domains); tiles deeper than a layer's own are its deepest tiles enlarged.
#include <string>

#include "application/core/pets/location_map.h"

namespace vantrel {

enum class KittenMapStyle { satellite, standard };
KittenMapStyle toggledKittenMapStyle(KittenMapStyle s);

inline constexpr const char* kKittenStreetTileHostKey = "kitten_map_street_tile_host";
inline constexpr const char* kDefaultKittenStreetTileHost = "https://{s}.basemaps.cartocdn.com";

struct KittenTileLayer {
  std::string id;  // "kitten-map-satellite" or "kitten-map-standard"
  int nativeMaxZoom = 18;
  int buffer = 2;
  int debounceMs = 150;
  bool retina = false;  // the street layer asks for its "@2x" tiles on a dense display
};
KittenTileLayer kittenTileLayer(KittenMapStyle style, bool denseDisplay);
// The address of one tile: satellite from the "map_satellite_tile_base_url" host (row before
// column), street from the "kitten_map_street_tile_host" host.
std::string kittenTileUrl(const KittenTileLayer& layer, int zoom, int column, int row);
std::string kittenStreetTileHost();

// The household's garden from above, over the base layer: tiles of zooms 15 to 23 from the
// product server, asked for only where they meet the garden's bounds (a setting:
// "kitten_garden_tile_bounds" as "south,west,north,east"), fading in over 120 ms.
inline constexpr const char* kKittenGardenTileBoundsKey = "kitten_garden_tile_bounds";
inline constexpr int kKittenGardenMinZoom = 15, kKittenGardenMaxZoom = 23, kKittenGardenFadeInMs = 120;
struct KittenGardenBounds {
  MapLatLng southWest, northEast;
};
// The setting, else the demo household's garden; an unreadable or inverted setting gives that too.
KittenGardenBounds kittenGardenTileBounds();
KittenTileLayer kittenGardenTileLayer();  // "kitten-garden-drone-30m-orig", buffer 1, 300 ms
// "<server>/garden_tiles/{z}/{x}/{y}.png?v=30m-orig".
std::string kittenGardenTileUrl(const std::string& serverBase, int zoom, int column, int row);
// Whether the tile is one the overlay shows: its zoom in 15 … 23 and its square meeting the bounds.
bool kittenGardenTileWanted(const KittenGardenBounds& bounds, int zoom, int column, int row);

}  // namespace vantrel
