/*
 * Turns latitude and longitude into Web Mercator pixels and picks the raster tiles, camera and pin
 * position for a map picture, and also formats the time left on a live share. World pixels start
 * at the north-west corner, y grows southwards, and the world's side doubles with each zoom level.
 * The functions keep no state; only the two base-address getters look outside their arguments,
 * into the preferences. Their result is meant to be passed to the matching address builder
 * together with a tile's column and row.
 */
#include "application/core/pets/location_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/prefs/preferences.h"

namespace vantrel {

bool isFiniteMapCoord(double lat, double lng) { return std::isfinite(lat) && std::isfinite(lng); }

std::optional<MapLatLng> tryMapLatLng(double lat, double lng) {
  if (!isFiniteMapCoord(lat, lng)) return std::nullopt;
  return MapLatLng{lat, lng};
}

// For example, the point (0, 0) at zoom 1 in a 256 x 256 box has world 512 and left = top = 128,
// so columns 0 to 1 and rows 0 to 1 give four tiles, the first placed at (-128, -128). A bad
// coordinate, an empty box or a zoom outside 0 to 22 gives an empty list.
std::vector<StaticMapTile> staticMapTiles(MapLatLng p, double width, double height, int zoom) {
  std::vector<StaticMapTile> out;
  if (!isFiniteMapCoord(p.lat, p.lng) || width <= 0 || height <= 0 || zoom < 0 || zoom > 22) return out;
  const long long tiles = 1LL << zoom;
  const double world = static_cast<double>(kStaticMapTileSize) * static_cast<double>(tiles);
  const double phi = p.lat * M_PI / 180.0;
  const double x = (p.lng + 180.0) / 360.0 * world;
  const double y = (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / M_PI) / 2.0 * world;
  const double left = x - width / 2, top = y - height / 2;
  // Beyond the poles the formula leaves the finite numbers: nothing but background then.
  if (!std::isfinite(left) || !std::isfinite(top)) return out;
  const double t = kStaticMapTileSize;
  const long long c0 = static_cast<long long>(std::floor(left / t)), c1 = static_cast<long long>(std::floor((left + width) / t));
  // Close to a pole, top can be finite yet many worlds away. The clamp keeps the row loop short,
  // and its limits -1 and `tiles` are both rows that the loop skips, so no false tile appears.
  const long long r0 = static_cast<long long>(std::floor(std::clamp(top / t, -1.0, double(tiles))));
  const long long r1 = static_cast<long long>(std::floor(std::clamp((top + height) / t, -1.0, double(tiles))));
  for (long long c = c0; c <= c1; ++c) {
    // The remainder takes the sign of the column in C++, hence the second step: at zoom 2, column
    // -1 gives -1, then 3, the easternmost column.
    const long long wrapped = ((c % tiles) + tiles) % tiles;
    for (long long r = r0; r <= r1; ++r) {
      if (r < 0 || r >= tiles) continue;
      out.push_back({static_cast<int>(wrapped), static_cast<int>(r), static_cast<double>(c) * t - left,
                     static_cast<double>(r) * t - top});
    }
  }
  return out;
}

std::string staticMapTileUrl(const std::string& base, int zoom, int column, int row) {
  std::string b = base;
  while (!b.empty() && b.back() == '/') b.pop_back();
  return b + "/" + std::to_string(zoom) + "/" + std::to_string(column) + "/" + std::to_string(row) + ".png";
}

std::string mapTileBaseUrl() {
  auto v = platform::prefs::Preferences::instance().getString(kMapTileBaseUrlKey);
  return v && !v->empty() ? *v : std::string(kDefaultMapTileBaseUrl);
}

std::string mapSatelliteTileBaseUrl() {
  auto v = platform::prefs::Preferences::instance().getString(kMapSatelliteTileBaseUrlKey);
  return v && !v->empty() ? *v : std::string(kDefaultMapSatelliteTileBaseUrl);
}

std::string satelliteMapTileUrl(const std::string& base, int zoom, int column, int row) {
  std::string b = base;
  while (!b.empty() && b.back() == '/') b.pop_back();
  return b + "/ArcGIS/rest/services/World_Imagery/MapServer/tile/" + std::to_string(zoom) + "/" + std::to_string(row) +
         "/" + std::to_string(column);
}

MapPoint mapWorldPixel(MapLatLng p, int zoom) {
  const double world = static_cast<double>(kStaticMapTileSize) * std::ldexp(1.0, zoom);
  // Past the Mercator limit the formula runs off to infinity: such points sit on the map's edge.
  const double phi = std::clamp(p.lat, -85.0511287798066, 85.0511287798066) * M_PI / 180.0;
  return {(p.lng + 180.0) / 360.0 * world, (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / M_PI) / 2.0 * world};
}

// Inverse of mapWorldPixel: y = 0 gives about 85.05 degrees north and the middle of the world
// gives 0. The longitude is not wrapped, so an x past the world's width comes back above 180.
MapLatLng mapLatLngAtWorldPixel(double x, double y, int zoom) {
  const double world = static_cast<double>(kStaticMapTileSize) * std::ldexp(1.0, zoom);
  const double lng = x / world * 360.0 - 180.0;
  const double n = M_PI * (1.0 - 2.0 * y / world);
  return {std::atan(std::sinh(n)) * 180.0 / M_PI, lng};
}

// Tries zooms from the deepest down and takes the first fit; if none fits, minZoom stands. With
// 300 usable pixels, two equator points 90 degrees apart span 512 pixels at zoom 3 and 256 at zoom
// 2, so zoom 2 is chosen.
MapCamera fitMapToPoints(MapLatLng a, MapLatLng b, double width, double height, double padding, int minZoom, int maxZoom) {
  const double w = std::max(1.0, width - 2 * padding), h = std::max(1.0, height - 2 * padding);
  int zoom = minZoom;
  for (int z = maxZoom; z >= minZoom; --z) {
    const MapPoint pa = mapWorldPixel(a, z), pb = mapWorldPixel(b, z);
    if (std::abs(pa.x - pb.x) <= w && std::abs(pa.y - pb.y) <= h) {
      zoom = z;
      break;
    }
  }
  const MapPoint pa = mapWorldPixel(a, zoom), pb = mapWorldPixel(b, zoom);
  // The middle is taken in projected pixels, not in degrees, because Mercator stretches latitudes
  // unevenly; this puts both points equally far from the view's centre.
  return {mapLatLngAtWorldPixel((pa.x + pb.x) / 2, (pa.y + pb.y) / 2, zoom), zoom};
}

double staticMapPinSize(double width) { return std::clamp(width * 0.22, 24.0, 40.0); }

MapPoint staticMapPinTopLeft(double cx, double cy, double size) { return {cx - size / 2, cy - size}; }

// Seconds are cut off, not rounded: 3725 s gives "1:02".
std::string formatLiveLocationRemaining(Timestamp expiresAt, Timestamp now) {
  const auto left = std::chrono::duration_cast<std::chrono::seconds>(expiresAt - now).count();
  if (left <= 0) return "0:00";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(left / 3600),
                static_cast<long long>((left / 60) % 60));
  return buf;
}

// The difference is truncated to whole seconds first, so 119.9 s counts as 119 and already ticks
// every second. An expired share also gets one second, so the period is never zero.
std::chrono::milliseconds liveLocationTickPeriod(Timestamp expiresAt, Timestamp now) {
  const auto left = std::chrono::duration_cast<std::chrono::seconds>(expiresAt - now);
  return left >= std::chrono::minutes(2) ? std::chrono::milliseconds(30'000) : std::chrono::milliseconds(1'000);
}

}  // namespace vantrel
