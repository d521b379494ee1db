#pragma once
// The base layers of the pet maps: satellite imagery or a street raster map, each from a host
// the settings name (the street host may begin with "{s}", filled with one of its four
// sub-domains); tiles deeper than a layer's own are its deepest tiles enlarged.
#include <string>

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

}  // namespace vantrel
