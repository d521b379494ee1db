#pragma once
// The pet map's drawn pieces: the pin-shaped badge with the pet's photo (or its letter on blue),
// split down the middle for two pets on one spot, the sleep letters and the cat badge, the red
// comet running round a live pet's badge, and the column of today's walk pills.
#include <cairo.h>
#include <cairomm/context.h>

#include <optional>
#include <string>
#include <vector>

#include "application/core/pets/location_map.h"
#include "application/models/pets/kitten_models.h"

namespace vantrel {

inline constexpr double kKittenMarkerWidth = 76, kKittenMarkerHeight = 92;
// The badge's tip sits 14 px above its box's bottom edge.
inline constexpr double kKittenMarkerTipFromTop = kKittenMarkerHeight - 14;

// The badge outline in a box at (x, y), as a cairo path.
void appendMapBadgePath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h);
// Where the comet's head is on the outline (0 … 1 of its length) at a time fraction: slow up
// the left side, fast down the right, as if it fell.
double mapBadgeCometArcAtTime(double t);

struct KittenMarkerPet {
  const TractivePet* pet = nullptr;
  cairo_surface_t* photo = nullptr;  // null: the letter on blue
};
// One pet's marker with its tip at `tip`; `liveProgress` (0 … 1) places the comet while live.
void paintKittenMapMarker(const Cairo::RefPtr<Cairo::Context>& cr, MapPoint tip, KittenMarkerPet pet, bool badges,
                          const std::vector<TractivePet>& all, double liveProgress);
// Two pets on one spot: left and right halves, the focused one drawn last.
void paintKittenMapSplitMarker(const Cairo::RefPtr<Cairo::Context>& cr, MapPoint tip, KittenMarkerPet left,
                               KittenMarkerPet right, const std::optional<std::string>& focusId,
                               const std::vector<TractivePet>& all, double liveProgress);
// The blue dot of the user's own position, with its heading wedge when known.
void paintKittenUserLocationDot(const Cairo::RefPtr<Cairo::Context>& cr, MapPoint at, std::optional<double> heading);

struct KittenWalkPill {
  std::string name, distance;
  std::uint32_t accent = 0, background = 0;
};
// The pills in name order from (x, y) down, no wider than maxWidth; gives the column's height.
double paintKittenWalkPills(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double maxWidth,
                            const std::vector<KittenWalkPill>& pills);

}  // namespace vantrel
