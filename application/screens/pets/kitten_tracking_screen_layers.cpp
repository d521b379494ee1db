// The pet map's drawn layers: the marker list (rebuilt only when what places the markers
// changes), the cats' photos, what is painted over the tiles, and the frame tick that moves the
// pills and the comet.
#include <gdk/gdk.h>
#include <glib.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "application/core/pets/kitten_daily_walk.h"
#include "application/core/pets/kitten_map_marker_rules.h"
#include "application/core/pets/kitten_map_prefs.h"
#include "application/core/pets/kitten_zones.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/api_provider.h"
#include "application/screens/pets/kitten_tracking_screen.h"
#include "application/services/media/cache/cached_picture.h"
#include "application/widgets/map/map_view.h"
#include "application/widgets/map/map_zone_layer.h"
#include "application/widgets/pets/kitten_daily_walk_pills.h"
#include "application/widgets/pets/kitten_map_marker_painter.h"
#include "platform/async/clock.h"
#include "platform/http/path_segment.h"

namespace vantrel {

namespace kitten_tracking_screen_layers {

// Keeps two kinds of state that painting reads back: the marker list cached by markers() and the
// photo surfaces that loadPhotos() fills in from background tasks. onFrame() advances the pill
// opacities and the comet's progress, then asks for a redraw of small boxes around the live
// markers. paintOverlay() paints from the current tracker state, that progress and both caches.
// markers() serves painting and the frame tick alike, so it has to stay cheap when nothing has
// moved.
Timestamp nowStamp() { return std::chrono::time_point_cast<Timestamp::duration>(platform::clock().wallNow()); }

// Cairo wants channels from 0 to 1, so 0xFF1976D2 gives red 25/255, green 118/255 and blue
// 210/255. The top byte of the colour is ignored; opacity comes only from alpha.
void sourceArgb(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t c, double alpha) {
  cr->set_source_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, alpha);
}

// The result depends on the order of the calls, so the same cats listed in another order give
// another key.
std::size_t hashCombine(std::size_t seed, std::size_t v) { return seed ^ (v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }

}  // namespace kitten_tracking_screen_layers

namespace layers = kitten_tracking_screen_layers;

const std::vector<KittenTrackingScreen::MarkerItem>& KittenTrackingScreen::markers() {
  const auto& s = scope_.read(kittenTrackingProvider);
  // Rebuilt only when what places them changes: a battery or a name alone leaves them.
  std::size_t key = std::hash<std::size_t>{}(s.pets.size());
  // Focus is part of the key because it decides which markers are drawn on top.
  key = layers::hashCombine(key, std::hash<std::string>{}(focused_.value_or("")));
  key = layers::hashCombine(key, s.mapUseRawGps);
  key = layers::hashCombine(key, static_cast<std::size_t>(s.mapHomeSnapMode));
  for (const auto& p : s.pets) {
    key = layers::hashCombine(key, std::hash<std::string>{}(p.id));
    // NAN stands for a missing coordinate, so a cat without a fix is not confused with one at
    // latitude 0.
    key = layers::hashCombine(key, std::hash<double>{}(p.lat.value_or(NAN)));
    key = layers::hashCombine(key, std::hash<double>{}(p.lng.value_or(NAN)));
    key = layers::hashCombine(key, p.liveActive);
    key = layers::hashCombine(key, std::hash<std::string>{}(p.zoneName.value_or("")));
  }
  // The returned reference is to the member cache, and the next rebuild replaces its contents.
  if (markerKey_ && *markerKey_ == key) return markerCache_;
  markerKey_ = key;
  ++markerBuilds_;
  std::vector<TractivePet> shown;
  const auto now = layers::nowStamp();
  // Each pet is copied, so moving it to its display position leaves the tracker's state untouched.
  // A cat without display coordinates keeps its own values.
  for (auto p : s.pets) {
    if (auto c = kittenMapDisplayCoords(p, s.mapPositionPrefs(), now)) {
      p.lat = c->lat;
      p.lng = c->lng;
    }
    shown.push_back(std::move(p));
  }
  std::vector<MarkerItem> lower, upper;
  for (const auto& g : groupKittenPetsByLocation(shown)) {
    // Needs the first pet of each group to have both coordinates.
    const MapLatLng at{*g.front().lat, *g.front().lng};
    auto isFocused = [&](const TractivePet& p) { return focused_ && p.id == *focused_; };
    if (g.size() == 2) {
      auto& level = isFocused(g[0]) || isFocused(g[1]) ? upper : lower;
      level.push_back({{g[0].id, g[1].id}, at});
      continue;
    }
    // A group that is not a pair gives each cat its own marker, all at the first cat's position:
    // three cats together make three markers on one point.
    for (const auto& p : g) (isFocused(p) ? upper : lower).push_back({{p.id}, at});
  }
  markerCache_ = std::move(lower);
  // Later markers paint over earlier ones, so the focused cat goes last.
  markerCache_.insert(markerCache_.end(), upper.begin(), upper.end());
  return markerCache_;
}

void KittenTrackingScreen::loadPhotos() {
  auto api = scope_.read(apiProvider);
  if (!api) return;
  for (const auto& p : scope_.read(kittenTrackingProvider).pets) {
    // The id becomes part of the request path, so one that is not a valid path segment is never
    // fetched.
    if ((!p.customAvatarUrl && !p.tractiveProfilePictureId) || photoAsked_[p.id] || !platform::http::isPathSegmentValue(p.id))
      continue;
    // Set before the fetch starts, so another call during the download does not start a second
    // one. A failed fetch leaves it set.
    photoAsked_[p.id] = true;
    tasks_.spawn([this, api, id = p.id]() -> platform::Task<void> {
      try {
        auto picture = co_await platform::guarded(
            lifetime_, fetchCachedPicture(api, api->mediaUrl(KittenTrackingNotifier::petAvatarPath(id)), 128, -1));
        if (!picture) co_return;
        // The map owns one reference to each surface, so the old one is released before its
        // pointer is overwritten.
        if (auto old = photoSurfaces_.find(id); old != photoSurfaces_.end()) cairo_surface_destroy(old->second);
        photoSurfaces_[id] = gdk_cairo_surface_create_from_pixbuf(picture->gobj(), 1, nullptr);
        map_->queue_draw();
      } catch (const platform::OwnerGone&) {
        throw;
      } catch (const std::exception& e) {
        g_debug("KittenTrackingScreen: no photo: %s", e.what());
      } catch (const Glib::Error& e) {
        g_debug("KittenTrackingScreen: photo not decoded: %s", e.what().c_str());
      }
    });
  }
}

void KittenTrackingScreen::paintOverlay(const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v) {
  const auto& s = scope_.read(kittenTrackingProvider);
  const bool zonesShown = scope_.read(showGeofencesOnMapProvider), labelsShown = scope_.read(showLabelZonesOnMapProvider);
  // Zones, then the yard labels above them.
  if (zonesShown) paintMapZones(cr, v, s.geofences, {.labelsOnly = false, .fillAlpha = 0.2, .lineWidth = 2.0});
  if (labelsShown) paintMapZones(cr, v, s.geofences, {.labelsOnly = true, .fillAlpha = 0.24, .lineWidth = 2.5});
  // Live trails: the pet's colour over a white border.
  for (const auto& p : s.pets) {
    auto it = trails_.find(p.id);
    // A line needs at least two points.
    if (it == trails_.end() || it->second.size() < 2) continue;
    // Stroking clears the path, so each pass builds it again. The white pass is 9 wide and the
    // colour 5, which leaves a 2 pixel border on each side.
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t i = 0; i < it->second.size(); ++i) {
        const MapPoint q = v.toScreen(it->second[i]);
        if (i == 0) cr->move_to(q.x, q.y);
        else cr->line_to(q.x, q.y);
      }
      cr->set_line_cap(Cairo::LINE_CAP_ROUND);
      cr->set_line_join(Cairo::LINE_JOIN_ROUND);
      if (pass == 0) {
        cr->set_source_rgb(1, 1, 1);
        cr->set_line_width(9);
      } else {
        layers::sourceArgb(cr, kittenTrailColorForPet(s.pets, p.id), 1);
        cr->set_line_width(5);
      }
      cr->stroke();
    }
  }
  if (ownPosition_ && ownAccuracy_) {
    const MapPoint at = v.toScreen(*ownPosition_);
    // Accuracy is in metres: 30 m at 0.5 m per pixel gives a radius of 60 pixels.
    cr->arc(at.x, at.y, *ownAccuracy_ / v.metersPerPixel(), 0, 2 * M_PI);
    layers::sourceArgb(cr, 0xFF1976D2, 0.12);
    // Keeps the circle's path so the outline below can stroke it.
    cr->fill_preserve();
    layers::sourceArgb(cr, 0xFF1976D2, 0.35);
    cr->set_line_width(1.5);
    cr->stroke();
  }
  // Cached markers hold ids only, so the pet is looked up at each paint and a new battery level
  // shows without a rebuild.
  auto petById = [&](const std::string& id) -> const TractivePet* {
    for (const auto& p : s.pets)
      if (p.id == id) return &p;
    return nullptr;
  };
  auto photo = [&](const std::string& id) -> cairo_surface_t* {
    auto it = photoSurfaces_.find(id);
    return it == photoSurfaces_.end() ? nullptr : it->second;
  };
  for (const auto& m : markers()) {
    const MapPoint tip = v.toScreen(m.at);
    // Skips markers well outside the view. The bottom margin is larger because a marker stands
    // above its tip: in a view 600 high, a tip at 700 is still painted and one at 721 is not.
    if (tip.x < -100 || tip.y < -100 || tip.x > v.width + 100 || tip.y > v.height + 120) continue;
    if (m.petIds.size() == 2) {
      const TractivePet *a = petById(m.petIds[0]), *b = petById(m.petIds[1]);
      if (a && b)
        paintKittenMapSplitMarker(cr, tip, {a, photo(a->id)}, {b, photo(b->id)}, focused_, s.pets, liveProgress_);
    } else if (const TractivePet* p = petById(m.petIds.front())) {
      paintKittenMapMarker(cr, tip, {p, photo(p->id)}, true, s.pets, liveProgress_);
    }
  }
  if (ownPosition_) paintKittenUserLocationDot(cr, v.toScreen(*ownPosition_), std::nullopt);
  // Today's walks along the top edge.
  if (!s.pets.empty()) {
    const auto& walks = scope_.read(kittenDailyWalkProvider);
    // Leaves 8 pixels at each side, so a 400 wide map gives the pills 384.
    paintKittenWalkPills(cr, 8, 8, v.width - 16, kittenDailyWalkPillsFor(s.pets, walks));
  }
}

// Returns true on every path, which keeps a GTK tick callback running.
bool KittenTrackingScreen::onFrame() {
  // Everything here stands still while a page covers the map.
  if (!active_) {
    // Makes the comet start from zero when the map shows again.
    cometStart_.reset();
    return true;
  }
  const auto now = platform::clock().steadyNow();
  if (waitingShownAt_) waiting_.set_opacity(kittenWaitingBadgeOpacity(now - *waitingShownAt_));
  if (frequentBadge_.get_visible()) {
    frequentBadge_.set_opacity(frequentFade_.valueAt(now));
    // Hidden only once the fade-out has settled; hiding it sooner would cut the fade short.
    if (!frequentFade_.shown() && frequentFade_.settledAt(now)) frequentBadge_.hide();
  }
  // The comet runs only while a live pet is on the map.
  const auto& pets = scope_.read(kittenTrackingProvider).pets;
  const bool anyLive = std::any_of(pets.begin(), pets.end(), [](const TractivePet& p) { return p.liveActive; });
  if (!anyLive) {
    cometStart_.reset();
    return true;
  }
  if (!cometStart_) cometStart_ = now;
  // One lap takes 1.5 s: after 2.1 s the quotient is 1.4 and the progress 0.4.
  liveProgress_ = std::fmod(std::chrono::duration<double>(now - *cometStart_).count() / 1.5, 1.0);
  // Only the live markers' boxes (with their comet, shadow and badges) are drawn again.
  const auto v = map_->viewport();
  for (const auto& m : markers()) {
    // A split marker counts as live when either of its cats is.
    const bool live = std::any_of(m.petIds.begin(), m.petIds.end(), [&](const std::string& id) {
      return std::any_of(pets.begin(), pets.end(), [&](const TractivePet& p) { return p.id == id && p.liveActive; });
    });
    if (!live) continue;
    const MapPoint tip = v.toScreen(m.at);
    // The box is placed from the tip and widened by 8 pixels on every side, hence 16 on the width
    // and height.
    map_->queue_draw_area(static_cast<int>(std::floor(tip.x - kKittenMarkerWidth / 2 - 8)),
                          static_cast<int>(std::floor(tip.y - kKittenMarkerTipFromTop - 8)),
                          static_cast<int>(kKittenMarkerWidth + 16), static_cast<int>(kKittenMarkerHeight + 16));
  }
  return true;
}

}  // namespace vantrel
