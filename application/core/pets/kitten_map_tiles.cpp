#include "application/core/pets/kitten_map_tiles.h"

#include "application/core/pets/location_map.h"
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
  std::string host = kittenStreetTileHost();
  while (!host.empty() && host.back() == '/') host.pop_back();
  if (const auto at = host.find("{s}"); at != std::string::npos) {
    static constexpr const char* kSubdomains[] = {"a", "b", "c", "d"};
    host.replace(at, 3, kSubdomains[static_cast<unsigned>(column + row) % 4]);
  }
  return host + "/rastertiles/voyager/" + std::to_string(zoom) + "/" + std::to_string(column) + "/" + std::to_string(row) +
         (layer.retina ? "@2x" : "") + ".png";
}

}  // namespace vantrel
