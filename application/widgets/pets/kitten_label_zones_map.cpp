/*
 * Draws zone labels over a map and lets a corner be dragged. The painters project geographic
 * points through the viewport and leave the map itself alone. The handle turns pointer events into
 * steps in the map's pixels, applies each step to its stored point on the screen, converts the
 * result back to a position and passes it to a callback. Its last pointer position doubles as the
 * sign that a drag is running.
 */
#include "application/widgets/pets/kitten_label_zones_map.h"

#include <cmath>

#include <pangomm/layout.h>

#include "application/core/pets/kitten_label_zones.h"
#include "application/core/pets/kitten_zones.h"
#include "application/widgets/map/map_view.h"
#include "application/widgets/map/map_zone_layer.h"

namespace vantrel {

namespace kitten_label_zones_map_detail {

// The arcs run clockwise from the top right corner; cairo joins them with straight lines and
// closing the path adds the top edge. The new sub path keeps a leftover current point from being
// joined to the first arc.
void roundedBox(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
  cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
  cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
  cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

void outline(const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v, const std::vector<GeoPoint>& points) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    const MapPoint p = v.toScreen({points[i].lat, points[i].lng});
    if (i == 0) cr->move_to(p.x, p.y);
    else cr->line_to(p.x, p.y);
  }
  cr->close_path();
}

}  // namespace kitten_label_zones_map_detail

void paintKittenLabelZonesMapLayers(const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v,
                                    const KittenLabelZonesMapLayers& layers) {
  if (layers.showOthers && !layers.others.empty())
    paintMapZones(cr, v, layers.others, {.labelsOnly = false, .fillAlpha = 0.22, .lineWidth = 2.5});
  // The other zones are already painted here, so a map without labels still shows them.
  if (layers.labels.empty()) return;
  paintMapZones(cr, v, layers.labels, {.labelsOnly = true, .fillAlpha = 0.24, .lineWidth = 2.5});
  if (!layers.names) return;
  for (const auto& z : layers.labels)
    if (z.enabled) paintLabelZoneNameChip(cr, v.toScreen(kittenLabelZoneCentroid(z.polygon)), z.name);
}

void paintLabelZoneNameChip(const Cairo::RefPtr<Cairo::Context>& cr, MapPoint centre, const std::string& name) {
  using namespace kitten_label_zones_map_detail;
  constexpr double kMaxWidth = 140, kPadX = 8, kPadY = 4;
  auto layout = Pango::Layout::create(cr);
  Pango::FontDescription font("Sans Bold");
  font.set_absolute_size(11.5 * PANGO_SCALE);
  layout->set_font_description(font);
  layout->set_text(name);
  layout->set_ellipsize(Pango::ELLIPSIZE_END);
  // Pango measures in its own units, and the padding comes off first: 140 - 2 x 8 leaves 124 px
  // for the text before the ellipsis.
  layout->set_width(static_cast<int>((kMaxWidth - 2 * kPadX) * PANGO_SCALE));
  layout->set_single_paragraph_mode(true);
  int tw = 0, th = 0;
  layout->get_pixel_size(tw, th);
  // A text of 60 x 14 px gets a box of 76 x 22.
  const double w = std::min(kMaxWidth, tw + 2 * kPadX), h = std::min(36.0, th + 2 * kPadY);
  // The corner snaps to whole pixels: a box 76 wide centred on 100.3 starts at 62.
  const double x = std::round(centre.x - w / 2), y = std::round(centre.y - h / 2);
  cr->save();
  // A soft shadow a pixel below, then the box and its darker border.
  roundedBox(cr, x, y + 1, w, h, 8);
  cr->set_source_rgba(0, 0, 0, 0.12);
  cr->fill();
  roundedBox(cr, x, y, w, h, 8);
  setArgbSource(cr, kKittenLabelAmber, 0.94);
  cr->fill_preserve();
  setArgbSource(cr, 0xFFF9A825, 1);
  cr->set_line_width(1.2);
  cr->stroke();
  setArgbSource(cr, 0xFF3E2723, 1);
  // The layout is left aligned in its 124 px, so the text is centred by hand from its measured
  // width.
  cr->move_to(x + (w - std::min<double>(tw, kMaxWidth - 2 * kPadX)) / 2, y + (h - th) / 2);
  layout->show_in_cairo_context(cr);
  cr->restore();
}

void paintLabelZonePreview(const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v, const std::vector<GeoPoint>& points) {
  // Two points enclose no area, so nothing is drawn before the third.
  if (points.size() < 3) return;
  kitten_label_zones_map_detail::outline(cr, v, points);
  setArgbSource(cr, kKittenLabelAmber, 0.24);
  cr->fill_preserve();
  setArgbSource(cr, kKittenLabelAmber, 1);
  cr->set_line_width(2.5);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  cr->stroke();
}

LabelZoneVertexHandle::LabelZoneVertexHandle(MapView& map, GeoPoint point, std::function<void(GeoPoint)> moved)
    : map_(map), point_(point), moved_(std::move(moved)) {
  set_size_request(kSize, kSize);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
  // The drag taken away (a grab elsewhere): a later movement must not move the corner.
  signal_grab_broken_event().connect([this](GdkEventGrabBroken*) {
    last_.reset();
    return false;
  });
}

bool LabelZoneVertexHandle::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double cx = get_allocated_width() / 2.0, cy = get_allocated_height() / 2.0;
  cr->arc(cx, cy + 0.5, 9, 0, 2 * M_PI);
  cr->set_source_rgba(0, 0, 0, 0.25);
  cr->fill();
  cr->arc(cx, cy, 8, 0, 2 * M_PI);
  setArgbSource(cr, kKittenLabelAmber, 1);
  cr->fill();
  cr->arc(cx, cy, 7, 0, 2 * M_PI);
  cr->set_source_rgb(1, 1, 1);
  cr->set_line_width(2);
  cr->stroke();
  return true;
}

// Converts a point in the handle to the map's coordinates, which stay put even if the handle is
// moved under the pointer. Empty when GTK cannot relate the two widgets.
std::optional<MapPoint> LabelZoneVertexHandle::onMap(double x, double y) {
  int mx = 0, my = 0;
  if (!translate_coordinates(map_, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), mx, my))
    return std::nullopt;
  // The whole pixel came from the rounding; keep the fraction of the event.
  return MapPoint{mx + (x - std::lround(x)), my + (y - std::lround(y))};
}

bool LabelZoneVertexHandle::on_button_press_event(GdkEventButton* e) {
  if (e->button != 1) return false;
  // If the conversion fails, last_ stays empty and the press starts no drag.
  last_ = onMap(e->x, e->y);
  return true;
}

bool LabelZoneVertexHandle::on_motion_notify_event(GdkEventMotion* e) {
  if (!last_) return false;
  const auto at = onMap(e->x, e->y);
  // last_ is kept, so the next movement that converts also covers this one.
  if (!at) return true;
  const double dx = at->x - last_->x, dy = at->y - last_->y;
  last_ = at;
  moveBy(dx, dy);
  return true;
}

bool LabelZoneVertexHandle::on_button_release_event(GdkEventButton* e) {
  if (e->button != 1) return false;
  last_.reset();
  return true;
}

// Leaves point_ as it is: with the corner at (200, 150) on screen, a step of (3, -2) reports the
// place under (203, 148), and the next step starts there only once setPoint has stored it.
void LabelZoneVertexHandle::moveBy(double dx, double dy) {
  if (dx == 0 && dy == 0) return;
  const MapPoint p = map_.toScreen({point_.lat, point_.lng});
  const MapLatLng g = map_.toGeo({p.x + dx, p.y + dy});
  if (moved_) moved_(GeoPoint{g.lat, g.lng});
}

}  // namespace vantrel
