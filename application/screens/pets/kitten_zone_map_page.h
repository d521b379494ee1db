#pragma once
// What the zone screens share: an app bar (back, title, the screen's actions), a panel above the
// map, the map with the zones and a sketch drawn by taps, the style button, and the footer
// below. The zones load once the first frame is up; the camera fits every zone (labels and
// disabled ones included) once, then leaves the user's panning alone.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include "application/core/pets/kitten_map_tiles.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/pets/map_projection.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class MapView;
class MapTileStore;

class KittenZoneMapPage : public Gtk::Box {
 public:
  KittenZoneMapPage(const std::string& name, const std::string& title, double startZoom, std::uint32_t sketchArgb);
  ~KittenZoneMapPage() override;

  // What tests read and press.
  MapView& mapView() { return *map_; }
  Gtk::Button& styleButton() { return style_; }
  KittenMapStyle mapStyle() const { return styleValue_; }
  const std::vector<GeoPoint>& sketch() const { return sketch_; }
  bool fitted() const { return fitted_; }

 protected:
  // A zone list's rows read back (by the tests' accessors): any row with `zoneId`, `title` and
  // `subtitle`, in list order.
  template <class Row>
  static std::vector<std::string> rowTitlesOf(const std::vector<Row>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.title->get_text());
    return out;
  }
  template <class Row>
  static std::vector<std::string> rowSubtitlesOf(const std::vector<Row>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.subtitle->get_text());
    return out;
  }
  template <class Row>
  static const Row* zoneRowOf(const std::vector<Row>& rows, const std::string& zoneId) {
    for (const auto& r : rows)
      if (r.zoneId == zoneId) return &r;
    return nullptr;
  }

  // The session's user has the founder flag (only founders change zones).
  bool canEdit();
  KittenTrackingNotifier& tracker();
  const KittenTrackingState& trackingState();
  // Taps add corners while this is true.
  virtual bool sketching() const = 0;
  virtual void paintExtra(const Cairo::RefPtr<Cairo::Context>&, const MapViewport&) {}
  // The zones under the rest (the zone screens: every enabled zone that is not a label).
  virtual void paintZones(const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v);
  // The camera goes onto the zones once they are known (the zone screens do).
  virtual bool fitsZones() const { return true; }
  virtual void onTrackingChanged() {}
  virtual void onSketchChanged() {}
  void setSketch(std::vector<GeoPoint> points);
  void undoSketchPoint();
  void fitZones();
  // Onto these points, `padding` px inside the edges, zoomed within 15..23.
  bool fitPoints(const std::vector<MapLatLng>& points, double padding = 48);
  void setMapStyle(KittenMapStyle style);
  Gtk::Overlay& mapArea() { return area_; }
  void redrawMap();
  std::string pointCountText() const;

  platform::state::WatchScope scope_;
  Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL, 2};
  Gtk::Box panel_{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::Box footer_{Gtk::ORIENTATION_VERTICAL, 0};
  platform::TaskScope tasks_;
  platform::Lifetime lifetime_;

 private:
  void paintOverlay(const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v);
  void toggleStyle();

  std::shared_ptr<MapTileStore> tiles_;
  std::uint32_t sketchArgb_;
  std::vector<GeoPoint> sketch_;
  bool fitted_ = false, fitQueued_ = false;
  KittenMapStyle styleValue_ = KittenMapStyle::standard;
  Gtk::Box appBar_{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Label title_;
  Gtk::Overlay area_;
  std::unique_ptr<MapView> map_;
  Gtk::Button style_;
};

// The map widget buttons' look (white, rounded, violet icon) and the app bar's.
void installKittenZoneStyles();
Gtk::Widget* kittenZoneIcon(const char* name, int size);
// A button's 20 px icon, its one image renamed when it has one (no image left behind unowned).
void setKittenZoneButtonIcon(Gtk::Button& button, const char* name);

}  // namespace vantrel
