#pragma once
// Static map pictures of a point (the location bubble, the live-share banner, the pet maps):
// which raster tiles around the point fill a box and where they go, the pin's place, and the
// live share's time-left text.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "application/models/common/json_time.h"

namespace vantrel {

struct MapLatLng {
  double lat = 0, lng = 0;
};
struct MapPoint {
  double x = 0, y = 0;
};

// No range test: 95 or 200 pass; only NaN and infinities fail.
bool isFiniteMapCoord(double lat, double lng);
std::optional<MapLatLng> tryMapLatLng(double lat, double lng);

inline constexpr unsigned kStaticMapBackground = 0xFFDCE3E8;
inline constexpr unsigned kStaticMapPlaceholderIcon = 0xFF78909C;
inline constexpr int kStaticMapTileSize = 256;
inline constexpr const char* kMapTileUserAgent = "one.brennic.vantrel";
inline constexpr const char* kMapTileBaseUrlKey = "map_tile_base_url";
inline constexpr const char* kDefaultMapTileBaseUrl = "https://tile.openstreetmap.org";

// One tile of a picture: the tile asked for (column wrapped round the world) and its top-left
// corner inside the picture (from the unwrapped column, so it lands east of the antimeridian).
struct StaticMapTile {
  int column = 0, row = 0;
  double x = 0, y = 0;
  bool operator==(const StaticMapTile&) const = default;
};

// Web Mercator tiles covering a width x height picture centred on `p` at `zoom`, column by
// column; rows outside the world are left out (the background shows there).
std::vector<StaticMapTile> staticMapTiles(MapLatLng p, double width, double height, int zoom);
// base + "/{z}/{x}/{y}.png"; a trailing slash of the base is not doubled.
std::string staticMapTileUrl(const std::string& base, int zoom, int column, int row);
// The tile service's base address: the "map_tile_base_url" setting, else the public service.
std::string mapTileBaseUrl();

// The satellite imagery service of the location maps: the "map_satellite_tile_base_url" setting,
// else Esri World Imagery; its paths name the row before the column.
inline constexpr const char* kMapSatelliteTileBaseUrlKey = "map_satellite_tile_base_url";
inline constexpr const char* kDefaultMapSatelliteTileBaseUrl = "https://server.arcgisonline.com";
std::string mapSatelliteTileBaseUrl();
// base + "/ArcGIS/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}".
std::string satelliteMapTileUrl(const std::string& base, int zoom, int column, int row);

// Web Mercator world pixels at `zoom` (256 a tile) and back.
MapPoint mapWorldPixel(MapLatLng p, int zoom);
MapLatLng mapLatLngAtWorldPixel(double x, double y, int zoom);
// The centre and the deepest whole zoom within minZoom..maxZoom at which both points lie inside a
// width x height view with `padding` on every side.
struct MapCamera {
  MapLatLng center;
  int zoom = 15;
};
MapCamera fitMapToPoints(MapLatLng a, MapLatLng b, double width, double height, double padding, int minZoom, int maxZoom);

// The pin's side for a picture `width` wide: 22 % of it, 24 to 40.
double staticMapPinSize(double width);

// The pin's top-left for its tip at (cx, cy).
MapPoint staticMapPinTopLeft(double cx, double cy, double size);

// "H:MM" of the time left before `expiresAt`; "0:00" once under a second is left.
std::string formatLiveLocationRemaining(Timestamp expiresAt, Timestamp now);
// How often the remaining time is redrawn: every 30 s while 2 minutes or more are left, else
// every second.
std::chrono::milliseconds liveLocationTickPeriod(Timestamp expiresAt, Timestamp now);

}  // namespace vantrel
