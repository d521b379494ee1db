#pragma once
// The yard-label maps' layers: the other zones and the labels as filled outlines, an amber name
// tag on each label's centre, and the draggable corner handle used while a label is reshaped.
// The sketch of a label being drawn is the zone editors' one (map_zone_layer.h).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/drawingarea.h>

#include "application/core/pets/map_projection.h"
#include "application/models/pets/kitten_models.h"

namespace vantrel {

class MapView;

inline constexpr std::uint32_t kKittenLabelAmber = 0xFFFFC107;

struct KittenLabelZonesMapLayers {
  std::vector<GeofenceZone> labels;
  bool names = true;
  std::vector<GeofenceZone> others;
  bool showOthers = true;
};
// Bottom to top: the other zones (when shown), the enabled labels (amber fill at 0.24, 2.5 px
// outline in their colour), then the names of the enabled labels (when asked).
void paintKittenLabelZonesMapLayers(const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v,
                                    const KittenLabelZonesMapLayers& layers);
// A name tag centred on a point: a rounded amber box, at most 140 x 36, the name on one line
// cut with an ellipsis. Only drawn, so it never takes a touch from the map beneath.
void paintLabelZoneNameChip(const Cairo::RefPtr<Cairo::Context>& cr, MapPoint centre, const std::string& name);
// An outline of at least 3 corners in amber (fill 0.24, 2.5 px): the label being reshaped.
void paintLabelZonePreview(const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v, const std::vector<GeoPoint>& points);

// One corner of a label being reshaped: a 44 x 44 touch target with a 16 px amber dot. A drag
// starts with the first movement (no threshold); each movement converts the handle's point to
// the map's screen, adds the movement and hands the position back. The owner stores it and
// sets it here, so successive movements add up on the stored point.
class LabelZoneVertexHandle : public Gtk::DrawingArea {
 public:
  static constexpr int kSize = 44;
  LabelZoneVertexHandle(MapView& map, GeoPoint point, std::function<void(GeoPoint)> moved);
  GeoPoint point() const { return point_; }
  void setPoint(GeoPoint p) { point_ = p; }
  bool dragging() const { return last_.has_value(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* e) override;
  bool on_motion_notify_event(GdkEventMotion* e) override;
  bool on_button_release_event(GdkEventButton* e) override;

 private:
  std::optional<MapPoint> onMap(double x, double y);
  void moveBy(double dx, double dy);

  MapView& map_;
  GeoPoint point_;
  std::function<void(GeoPoint)> moved_;
  std::optional<MapPoint> last_;  // where the pointer was on the map while dragging
};

}  // namespace vantrel
