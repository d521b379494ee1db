/*
 * Draws zone and sketch shapes with Cairo and gives a MapView its tile layers. Both painters work
 * alike: corners go through the viewport's toScreen(), the resulting pixels form a path, and
 * setArgbSource() picks the colour for filling or stroking it. The two apply functions instead
 * wrap a tile description in a MapTileLayer whose callbacks hold their own copies, so they outlive
 * the call.
 */
#include "application/widgets/map/map_zone_layer.h"

#include <gdkmm/screen.h>

#include "application/core/pets/kitten_zones.h"
#include "application/core/transport/server_config.h"
#include "application/widgets/map/map_view.h"

namespace vantrel {

// The top byte of c is ignored and alpha decides alone: 0xFF3366CC with 0.2 gives red 0.2, green
// 0.4, blue 0.8 at 20 % opacity.
void setArgbSource(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t c, double alpha) {
  cr->set_source_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, alpha);
}

void paintMapZones(const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v, const std::vector<GeofenceZone>& zones,
                   const MapZoneStyle& style) {
  for (const auto& z : zones) {
    // Labels and ordinary zones exclude each other in one call, so painting both takes two calls.
    if (!z.enabled || (z.type == "label") != style.labelsOnly || z.polygon.size() < 3) continue;
    const std::uint32_t colour = geofenceZoneColor(z.type, z.color);
    for (std::size_t i = 0; i < z.polygon.size(); ++i) {
      const MapPoint p = v.toScreen({z.polygon[i].lat, z.polygon[i].lng});
      if (i == 0) cr->move_to(p.x, p.y);
      else cr->line_to(p.x, p.y);
    }
    cr->close_path();
    setArgbSource(cr, colour, style.fillAlpha);
    // Keeps the path for the outline; a plain fill would clear it and leave stroke() nothing to
    // draw.
    cr->fill_preserve();
    setArgbSource(cr, colour, 1);
    cr->set_line_width(style.lineWidth);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->stroke();
  }
}

void paintMapSketch(const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v, const std::vector<GeoPoint>& corners,
                    std::uint32_t argb) {
  if (corners.size() >= 2) {
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const MapPoint p = v.toScreen({corners[i].lat, corners[i].lng});
      if (i == 0) cr->move_to(p.x, p.y);
      else cr->line_to(p.x, p.y);
    }
    setArgbSource(cr, argb, 1);
    cr->set_line_width(3);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->stroke();
  }
  // Dots come after the line so they cover its joints; a lone corner still gets one.
  for (const auto& c : corners) {
    const MapPoint p = v.toScreen({c.lat, c.lng});
    cr->arc(p.x, p.y, 7, 0, 2 * M_PI);
    setArgbSource(cr, argb, 1);
    cr->fill();
  }
}

void applyKittenMapStyle(MapView& map, KittenMapStyle style) {
  auto screen = Gdk::Screen::get_default();
  // Decided once per call, and false when there is no default screen.
  const bool dense = screen && screen->get_monitor_scale_factor(0) > 1;
  const KittenTileLayer layer = kittenTileLayer(style, dense);
  map.setBaseLayer(MapTileLayer{.id = layer.id,
                                .url = [layer](int z, int x, int y) { return kittenTileUrl(layer, z, x, y); },
                                .nativeMaxZoom = layer.nativeMaxZoom,
                                .buffer = layer.buffer,
                                .debounceMs = layer.debounceMs});
}

void applyKittenGardenOverlay(MapView& map) {
  const KittenTileLayer layer = kittenGardenTileLayer();
  const std::string server = serverBaseUrl();
  const KittenGardenBounds bounds = kittenGardenTileBounds();
  map.setTileOverlay(MapTileLayer{
      .id = layer.id,
      .url = [server](int z, int x, int y) { return kittenGardenTileUrl(server, z, x, y); },
      .nativeMaxZoom = layer.nativeMaxZoom,
      .buffer = layer.buffer,
      .debounceMs = layer.debounceMs,
      .wanted = [bounds](int z, int x, int y) { return kittenGardenTileWanted(bounds, z, x, y); },
      .fadeInMs = kKittenGardenFadeInMs});
}

}  // namespace vantrel
