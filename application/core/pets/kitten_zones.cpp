/*
 * Turns a pet's two GPS readings into one display position and finds the zone that holds it. The
 * display rule picks between the server's position and the raw fix, the zone lookup tests that
 * point against the usable polygons, and the outside check reads the winning zone's type. Only a
 * pet without a displayable position falls back to the zone the server named. The polygons are
 * kept in a memo shared by all calls, which has no lock, so lookups have to stay on one thread.
 */
#include "application/core/pets/kitten_zones.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

// Both halves are needed: a latitude without its longitude counts as no position.
std::optional<MapLatLng> pair(const std::optional<double>& lat, const std::optional<double>& lng) {
  if (!lat || !lng) return std::nullopt;
  return tryMapLatLng(*lat, *lng);
}

bool restingOrSleeping(const TractivePet& p) { return p.activityState == "resting" || p.activityState == "sleeping"; }

std::chrono::milliseconds fixAge(const TractivePet& p, Timestamp now) {
  // A missing fix time gives age 0, so the stale tests in the display rule do not fire for it;
  // fixFresh checks the time itself and calls such a pet not fresh.
  if (!p.lastUpdateAt) return std::chrono::milliseconds(0);
  return std::chrono::duration_cast<std::chrono::milliseconds>(now - *p.lastUpdateAt);
}

bool fixFresh(const TractivePet& p, Timestamp now) {
  return p.lastUpdateAt && fixAge(p, now) < std::chrono::milliseconds(300'000);
}

// Great-circle distance on a sphere of the ellipsoid's mean radius: the 80 m test needs no more.
double metresBetween(MapLatLng a, MapLatLng b) {
  constexpr double r = 6'371'008.8;
  const double rad = M_PI / 180;
  const double dLat = (b.lat - a.lat) * rad, dLng = (b.lng - a.lng) * rad;
  // Haversine formula: h is the squared half chord between the points on a unit sphere.
  const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                   std::cos(a.lat * rad) * std::cos(b.lat * rad) * std::sin(dLng / 2) * std::sin(dLng / 2);
  // Rounding can lift the root just above 1 for nearly opposite points, where asin would give NaN;
  // min keeps it in range.
  return 2 * r * std::asin(std::min(1.0, std::sqrt(h)));
}

// Higher wins in the sort below. Danger is tested first, so a danger zone named "House" is still
// 3.
int tierOf(const GeofenceZone& z) {
  if (z.type == "danger") return 3;
  if (geofenceZoneIsHouse(z) || isHouseGeofenceZoneName(z.name)) return 2;
  return 1;
}

// Shoelace formula in square degrees, good only for ranking zones against each other. The sum is
// twice the area and its sign depends on the winding, hence abs and the half. A square with sides
// of 2 degrees gives 4.
double areaOf(const GeofenceZone& z) {
  const auto& pts = z.polygon;
  if (pts.size() < 3) return INFINITY;
  double sum = 0;
  for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) sum += (pts[j].lng + pts[i].lng) * (pts[j].lat - pts[i].lat);
  return sum == 0 ? 0 : std::abs(sum) / 2;
}

}  // namespace

bool geofenceZoneIsHouse(const GeofenceZone& zone) { return zone.id == "house:main"; }

bool isHouseGeofenceZoneName(const std::optional<std::string>& name) { return name == "House" || name == "In House"; }

std::uint32_t geofenceZoneColor(const std::string& type, const std::optional<std::string>& color) {
  if (color && !color->empty()) {
    std::string hex = *color;
    if (const auto hash = hex.find('#'); hash != std::string::npos) hex.erase(hash, 1);
    // Checking for one to six hex digits first means stoul can neither throw nor overflow the
    // colour bits. "#FF8800" becomes 0xFFFF8800; a text that fails the check falls through to the
    // type's colour.
    const bool hexDigits = !hex.empty() && hex.size() <= 6 &&
                           hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    if (hexDigits) return 0xFF000000u | static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
  }
  if (type == "danger") return 0xFFE57373;
  if (type == "safe") return 0xFF81C784;
  if (type == "label") return 0xFFFFC107;
  return 0xFF90CAF9;
}

KittenMapHomeSnapMode kittenHomeSnapModeFromWire(const std::optional<std::string>& wire) {
  if (wire == std::optional<std::string>("stale_only")) return KittenMapHomeSnapMode::staleOnly;
  if (wire == std::optional<std::string>("off")) return KittenMapHomeSnapMode::off;
  return KittenMapHomeSnapMode::defaultSnap;
}

// Needs both positions. A live-tracked pet's raw fix is believed whatever its age; otherwise it is
// doubted only when the pet rests or sleeps and the fix is 5 minutes old or more, or has no time.
bool kittenMapGhostHomeSnapLikely(const TractivePet& pet, Timestamp now) {
  const auto s = pair(pet.lat, pet.lng), r = pair(pet.rawLat, pet.rawLng);
  if (!s || !r) return false;
  // The distance is rounded to whole metres first: 80.4 m counts as 80 and is no ghost, 80.5 m
  // counts as 81 and may be one.
  if (std::round(metresBetween(*r, *s)) <= 80) return false;
  if (pet.liveActive) return true;
  return !(restingOrSleeping(pet) && !fixFresh(pet, now));
}

std::optional<MapLatLng> kittenMapDisplayCoords(const TractivePet& pet, const KittenMapPositionPrefs& prefs, Timestamp now) {
  const auto s = pair(pet.lat, pet.lng);
  const auto raw = pair(pet.rawLat, pet.rawLng);
  // Without a raw fix the server's position stands in for it, so "raw" settings still show the
  // pet.
  const auto r = raw ? raw : s;
  // Comes before the preferences, so a likely ghost snap shows the raw fix even under the default
  // snap mode.
  if (raw && kittenMapGhostHomeSnapLikely(pet, now)) return raw;
  if (prefs.useRawGps) return r;
  switch (prefs.homeSnapMode) {
    case KittenMapHomeSnapMode::defaultSnap: return s;
    case KittenMapHomeSnapMode::off: return r;
    case KittenMapHomeSnapMode::staleOnly: break;
  }
  if (!s) return std::nullopt;
  const auto age = fixAge(pet, now);
  // A resting or sleeping pet counts as stale after 5 minutes, others after 30. A walking pet with
  // a 10 minute old fix is shown at r, a sleeping one at s.
  if ((restingOrSleeping(pet) && age >= std::chrono::minutes(5)) || (pet.lastUpdateAt && age >= std::chrono::minutes(30)))
    return s;
  return r;
}

bool pointInPolygon(MapLatLng p, const std::vector<MapLatLng>& poly) {
  if (poly.size() < 3) return false;
  bool inside = false;
  // Each edge runs from the previous vertex j to i; starting j at the last vertex closes the ring,
  // so the first point need not be repeated at the end.
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const auto& a = poly[i];
    const auto& b = poly[j];
    // Skips edges that do not cross the point's latitude. The one-sided test counts a vertex
    // exactly on that latitude for one side only, and drops horizontal edges before the division.
    if ((a.lat > p.lat) == (b.lat > p.lat)) continue;
    const double lngAt = (b.lng - a.lng) * (p.lat - a.lat) / (b.lat - a.lat + 1e-12) + a.lng;
    // Counts crossings east of the point. For the square (0,0), (0,2), (2,2), (2,0) and the point
    // (1,1), only the edge at longitude 2 lies east: one flip, so inside.
    if (p.lng < lngAt) inside = !inside;
  }
  return inside;
}

namespace {

// Refers to its zone by index and not by pointer, because the entry may serve another vector with
// equal content later.
struct UsablePolygon {
  std::vector<MapLatLng> vertices;  // the finite ones, at least 3
  std::size_t index;                // of the zone in its list
};

struct PolygonMemoEntry {
  std::size_t hash;
  std::vector<GeofenceZone> zones;
  std::vector<UsablePolygon> polygons;
};

std::size_t mix(std::size_t seed, std::size_t v) { return seed ^ (v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }

// Starts from the length and mixes in order, so reordering the zones normally changes the hash. A
// collision costs only a full comparison.
std::size_t zoneListHash(const std::vector<GeofenceZone>& zones) {
  std::size_t h = zones.size();
  for (const auto& z : zones) {
    h = mix(h, std::hash<std::string>{}(z.id));
    h = mix(h, std::hash<std::string>{}(z.name));
    h = mix(h, std::hash<std::string>{}(z.type));
    h = mix(h, z.enabled);
    for (const auto& p : z.polygon) h = mix(mix(h, std::hash<double>{}(p.lat)), std::hash<double>{}(p.lng));
  }
  return h;
}

// Zone resolution runs for every row, badge and marker on every frame: the enabled zones'
// usable polygons are kept per zone list, found by content (a hash, then the list compared, so
// two lists never share an entry) and bounded, the longest unused going first.
constexpr std::size_t kPolygonMemoEntries = 16;

// The returned reference points into the memo and holds only until the next call, which may
// rotate, erase or append entries.
const std::vector<UsablePolygon>& usablePolygons(const std::vector<GeofenceZone>& zones) {
  static std::vector<PolygonMemoEntry> memo;  // most recently used last
  const std::size_t h = zoneListHash(zones);
  for (auto it = memo.begin(); it != memo.end(); ++it) {
    if (it->hash != h || it->zones != zones) continue;
    // Moves the hit to the back and shifts the later ones forward, so the front stays the least
    // recently used.
    if (std::next(it) != memo.end()) std::rotate(it, std::next(it), memo.end());
    return memo.back().polygons;
  }
  PolygonMemoEntry entry{h, zones, {}};
  for (std::size_t k = 0; k < zones.size(); ++k) {
    if (!zones[k].enabled) continue;
    std::vector<MapLatLng> poly;
    for (const auto& pt : zones[k].polygon)
      if (auto q = tryMapLatLng(pt.lat, pt.lng)) poly.push_back(*q);
    // Counted after unusable points were dropped: four listed points with two bad ones leave no
    // polygon.
    if (poly.size() >= 3) entry.polygons.push_back({std::move(poly), k});
  }
  // Evicting before the append keeps the memo at 16 lists at most.
  if (memo.size() >= kPolygonMemoEntries) memo.erase(memo.begin());
  memo.push_back(std::move(entry));
  return memo.back().polygons;
}

}  // namespace

std::size_t kittenZonePolygonMemoCapacity() { return kPolygonMemoEntries; }

std::optional<GeofenceZone> resolveKittenZoneAt(const std::vector<GeofenceZone>& zones, double lat, double lng) {
  const auto p = tryMapLatLng(lat, lng);
  if (!p) return std::nullopt;
  struct Candidate {
    const GeofenceZone* zone;
    std::size_t order;
  };
  std::vector<Candidate> hits;
  // The index leads back into the caller's list, which has the same content as the remembered one.
  for (const auto& u : usablePolygons(zones))
    if (pointInPolygon(*p, u.vertices)) hits.push_back({&zones[u.index], u.index});
  if (hits.empty()) return std::nullopt;
  // A stable sort keeps list order for zones equal in tier and area. A large danger zone beats a
  // small house, and a small safe zone beats a larger one around it.
  std::stable_sort(hits.begin(), hits.end(), [](const Candidate& a, const Candidate& b) {
    if (tierOf(*a.zone) != tierOf(*b.zone)) return tierOf(*a.zone) > tierOf(*b.zone);
    return areaOf(*a.zone) < areaOf(*b.zone);
  });
  return *hits.front().zone;
}

std::optional<GeofenceZone> kittenZoneForPet(const TractivePet& pet, const std::vector<GeofenceZone>& zones,
                                             const KittenMapPositionPrefs& prefs, Timestamp now) {
  // With a position and zones the geometry decides alone: a point in no zone returns none, even
  // when the server named one.
  if (const auto at = kittenMapDisplayCoords(pet, prefs, now); at && !zones.empty())
    return resolveKittenZoneAt(zones, at->lat, at->lng);
  if (pet.zoneId)
    for (const auto& z : zones)
      if (z.id == *pet.zoneId) return z;
  // "Outside zones" is the text for being in no zone, so it is not looked up as a name.
  if (pet.zoneName && !pet.zoneName->empty() && *pet.zoneName != "Outside zones")
    for (const auto& z : zones)
      if (z.name == *pet.zoneName) return z;
  return std::nullopt;
}

bool kittenPetOutsideSafeZone(const TractivePet& pet, const std::vector<GeofenceZone>& zones,
                              const KittenMapPositionPrefs& prefs, Timestamp now) {
  if (zones.empty()) return false;
  const auto zone = kittenZoneForPet(pet, zones, prefs, now);
  // Also reached by a pet with neither a position nor a known server zone: it counts as outside.
  if (!zone) return true;
  return zone->type != "safe" && zone->type != "label";
}

}  // namespace vantrel
