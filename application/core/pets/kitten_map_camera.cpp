/*
 * Computes a centre and zoom for the pet map. Points are projected to world pixels at zoom 0, and
 * the zoom that fits them is the base-2 logarithm of free view size over span, since each level
 * doubles the scale. The tracking and home views try their candidates in order, passing on to the
 * next when a fit gives nothing, and end at the default centre at zoom 17.
 */
#include "application/core/pets/kitten_map_camera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

constexpr double kFitPadding = 36, kFitFloor = 17, kFitCeiling = 23;

std::vector<MapLatLng> finiteVertices(const GeofenceZone& z) {
  std::vector<MapLatLng> out;
  for (const auto& p : z.polygon)
    if (isFiniteMapCoord(p.lat, p.lng)) out.push_back({p.lat, p.lng});
  return out;
}

// The pointer leads into the caller's vector and is valid only while that is unchanged. The corner
// count here includes corners that are not finite, so callers count again after finiteVertices().
const GeofenceZone* firstSafeZone(const std::vector<GeofenceZone>& zones) {
  for (const auto& z : zones)
    if (z.enabled && z.type == "safe" && z.polygon.size() >= 3) return &z;
  return nullptr;
}

}  // namespace

MapLatLng kittenMapDefaultCenter() {
  // Budapest unless the setting names another "lat,lng".
  MapLatLng c{47.4979, 19.0402};
  if (auto v = platform::prefs::Preferences::instance().getString(kKittenMapDefaultCenterKey)) {
    double lat = 0, lng = 0;
    // Both numbers must be read and lie in range, otherwise the default stays: "47.5" alone and
    // "91,0" are both refused.
    if (std::sscanf(v->c_str(), "%lf,%lf", &lat, &lng) == 2 && isFiniteMapCoord(lat, lng) && std::abs(lat) <= 90 &&
        std::abs(lng) <= 180)
      c = {lat, lng};
  }
  return c;
}

std::optional<KittenMapCameraTarget> fitKittenMapToPoints(const std::vector<MapLatLng>& points, double width,
                                                          double height, double padding, double minZoom,
                                                          double singlePointZoom) {
  std::vector<MapLatLng> pts;
  for (const auto& p : points)
    if (isFiniteMapCoord(p.lat, p.lng)) pts.push_back(p);
  if (pts.empty() || width <= 0 || height <= 0) return std::nullopt;
  if (pts.size() == 1) return KittenMapCameraTarget{pts.front(), singlePointZoom};
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const auto& p : pts) {
    const MapPoint w = mapWorldPixelAt(p, 0);
    x0 = std::min(x0, w.x);
    y0 = std::min(y0, w.y);
    x1 = std::max(x1, w.x);
    y1 = std::max(y1, w.y);
  }
  // The tiny minimum avoids a division by zero when points coincide or line up on an axis. That
  // axis then asks for a zoom near 40 or above, so the other axis or the ceiling of 23 decides.
  const double spanX = std::max(x1 - x0, 1e-12), spanY = std::max(y1 - y0, 1e-12);
  const double fitW = std::max(1.0, width - 2 * padding), fitH = std::max(1.0, height - 2 * padding);
  // The tighter axis wins. A view 400 px wide with padding 36 leaves 328 px; a span of 0.001 px at
  // zoom 0 then gives log2(328000), about 18.3.
  double zoom = std::min({std::log2(fitW / spanX), std::log2(fitH / spanY), kFitCeiling});
  const MapLatLng center = mapLatLngAtWorld((x0 + x1) / 2, (y0 + y1) / 2, 0);
  // The minimum is applied last, so widely spread points can end up beyond the edges of the view.
  return KittenMapCameraTarget{center, std::max(zoom, minZoom)};
}

KittenMapCameraTarget kittenMapTrackingView(const std::vector<GeofenceZone>& zones, const std::vector<MapLatLng>& pets,
                                            double width, double height) {
  const GeofenceZone* safe = firstSafeZone(zones);
  const auto vertices = safe ? finiteVertices(*safe) : std::vector<MapLatLng>{};
  // The test for an empty pet list is needed because std::all_of is true for an empty range.
  if (safe && !pets.empty() && vertices.size() >= 3 &&
      std::all_of(pets.begin(), pets.end(), [&](const MapLatLng& p) { return pointInPolygon(p, vertices); }))
    if (auto t = fitKittenMapToPoints(vertices, width, height, kFitPadding, kFitFloor, 18)) return *t;
  if (auto t = fitKittenMapToPoints(pets, width, height, kFitPadding, kFitFloor, 18)) return *t;
  if (vertices.size() >= 3)
    if (auto t = fitKittenMapToPoints(vertices, width, height, kFitPadding, kFitFloor, 18)) return *t;
  // Also reached when the view has no size yet, as each fit above then returns none.
  return {kittenMapDefaultCenter(), kFitFloor};
}

KittenMapCameraTarget kittenMapHomeView(const std::vector<GeofenceZone>& zones, double width, double height) {
  if (const GeofenceZone* safe = firstSafeZone(zones)) {
    const auto vertices = finiteVertices(*safe);
    if (vertices.size() >= 3)
      if (auto t = fitKittenMapToPoints(vertices, width, height, kFitPadding, kFitFloor, kFitFloor)) return *t;
  }
  return {kittenMapDefaultCenter(), kFitFloor};
}

}  // namespace vantrel
