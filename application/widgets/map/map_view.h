#pragma once
// The one interactive map of the app (the pet map, the shared-location maps): a base tile layer
// drawn through the shared projection at a fractional zoom, optionally rotated, with the
// caller's own layers (zones, trails, markers) painted over it in screen space. Dragging pans,
// the wheel zooms about the pointer, Shift with a drag turns the map. Tiles are asked for after
// the camera has rested for the layer's debounce (at once on the first paint), with a buffer of
// rings beyond the view; a tile not loaded yet is drawn from its parent tile meanwhile.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/drawingarea.h>
#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include "application/core/pets/map_projection.h"
#include "platform/async/timer.h"

namespace vantrel {

class MapTileStore;

struct MapTileLayer {
  std::string id;
  std::function<std::string(int zoom, int column, int row)> url;
  int nativeMaxZoom = 18;
  int buffer = 2;
  int debounceMs = 150;
  // An overlay's own rules: which tiles exist (none: all) and how long a tile takes to fade in.
  std::function<bool(int zoom, int column, int row)> wanted;
  int fadeInMs = 0;
};

class MapView : public Gtk::DrawingArea {
 public:
  using Painter = std::function<void(const Cairo::RefPtr<Cairo::Context>&, const MapViewport&)>;
  explicit MapView(std::shared_ptr<MapTileStore> tiles);
  ~MapView() override;

  void setBaseLayer(std::optional<MapTileLayer> layer);
  // A tile layer drawn over the base one (the garden picture): asked for with its own debounce,
  // only the tiles it wants, each fading in from nothing when it arrives (again after a reload).
  void setTileOverlay(std::optional<MapTileLayer> layer);
  // Layers over the tiles, painted in order on every frame.
  void setOverlay(Painter painter) { overlay_ = std::move(painter); queue_draw(); }
  void setBackground(unsigned argb) { background_ = argb; queue_draw(); }
  void setZoomLimits(double minZoom, double maxZoom);
  double minZoom() const { return minZoom_; }
  double maxZoom() const { return maxZoom_; }

  // The camera.
  MapViewport viewport() const;
  MapLatLng center() const { return center_; }
  double zoom() const { return zoom_; }
  double rotation() const { return rotation_; }
  void moveTo(MapLatLng center, double zoom);
  // A user's gestures (also what the pointer drives).
  void panBy(double dx, double dy);
  void zoomAround(double delta, MapPoint anchor);
  void rotateBy(double degrees);
  // Off, a one-button drag neither pans nor counts as a tap (a turn and the wheel still work),
  // so dragging something drawn over the map never moves it.
  void setPanEnabled(bool on) { panEnabled_ = on; }
  bool panEnabled() const { return panEnabled_; }
  MapPoint toScreen(MapLatLng p) const { return viewport().toScreen(p); }
  MapLatLng toGeo(MapPoint p) const { return viewport().toGeo(p); }

  // Emitted after the camera moved; true when a gesture of the user moved it.
  sigc::signal<void(bool)>& signalCameraChanged() { return cameraChanged_; }
  // A press and release without a drag, at a point of the view.
  sigc::signal<void(MapPoint)>& signalTapped() { return tapped_; }

  // The tile addresses the last paint drew or wanted, and whether all of them are loaded.
  const std::vector<std::string>& visibleTileUrls() const { return visible_; }
  bool tilesLoaded() const;
  // The overlay's tiles the last paint wanted, and how opaque one of them was drawn (0 … 1; none
  // while it is not loaded).
  const std::vector<std::string>& visibleOverlayTileUrls() const { return overlayVisible_; }
  std::optional<double> overlayTileOpacity(const std::string& url) const;
  // Draws one frame into any context (the bench draws without a window).
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);
  // Asks for the tiles of the current camera now (the overlay's too), without the debounce.
  void requestTilesNow();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* e) override;
  bool on_motion_notify_event(GdkEventMotion* e) override;
  bool on_button_release_event(GdkEventButton* e) override;
  bool on_scroll_event(GdkEventScroll* e) override;

 private:
  void cameraMoved(bool byUser);
  void scheduleTiles();
  void requestOverlayTiles();
  void paintTileOverlay(const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v);

  std::shared_ptr<MapTileStore> tiles_;
  std::optional<MapTileLayer> layer_;
  Painter overlay_;
  unsigned background_ = 0xFFE0E0E0;
  MapLatLng center_{47.4979, 19.0402};
  double zoom_ = 15, rotation_ = 0, minZoom_ = 0, maxZoom_ = 23;
  std::vector<std::string> visible_, wanted_;
  bool askedOnce_ = false;
  platform::Timer debounce_;
  std::optional<MapTileLayer> overlayLayer_;
  bool overlayAskedOnce_ = false;
  platform::Timer overlayDebounce_;
  std::vector<std::string> overlayVisible_;
  std::map<std::string, std::chrono::steady_clock::time_point> overlayShownAt_;
  std::map<std::string, double> overlayOpacity_;
  guint fadeTick_ = 0;
  std::optional<MapPoint> press_, last_;
  double moved_ = 0;
  bool rotating_ = false, panEnabled_ = true;
  sigc::connection tilesChanged_;
  sigc::signal<void(bool)> cameraChanged_;
  sigc::signal<void(MapPoint)> tapped_;
};

}  // namespace vantrel
