/*
 * Shows a pannable, zoomable and rotatable map drawn from tiles, with an optional second tile
 * layer that fades in and a caller's overlay on top. Input handlers change the centre, zoom or
 * rotation and end in cameraMoved(), which schedules tile requests, queues a redraw and tells
 * listeners whether the user did it. Requests are debounced, except that the first paint after a
 * layer is set asks at once. Painting uses whatever the tile store already holds, and the store's
 * change signal queues another paint as more tiles come in. Each paint also records the visible
 * URLs, which tilesLoaded() checks.
 */
#include "application/widgets/map/map_view.h"

#include <algorithm>
#include <cmath>

#include "application/widgets/kit/tick_callback.h"
#include "application/widgets/map/map_tile_store.h"
#include "platform/async/clock.h"

namespace vantrel {

namespace {

constexpr double kTapSlop = 6;

// `argb` holds alpha in the top byte, not premultiplied: 0x80FF0000 is red at 128/255, about half
// opaque.
void sourceArgb(const Cairo::RefPtr<Cairo::Context>& cr, unsigned argb) {
  cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                      ((argb >> 24) & 0xFF) / 255.0);
}

// Draws the square of `s` at (srcX, srcY), srcSize wide, into a square of `size` at (x, y). Source
// values are in units of kStaticMapTileSize, not surface pixels, so a surface of higher resolution
// shows the same area in more detail. Halving srcSize doubles the scale.
void paintSurface(const Cairo::RefPtr<Cairo::Context>& cr, cairo_surface_t* s, double x, double y, double size,
                  double srcX, double srcY, double srcSize) {
  const double sw = cairo_image_surface_get_width(s);
  if (sw <= 0 || srcSize <= 0) return;
  const double k = size / (srcSize * sw / kStaticMapTileSize);
  cr->save();
  // A hair of overlap hides the seams between enlarged tiles.
  cr->rectangle(x, y, size + 0.5, size + 0.5);
  cr->clip();
  cr->translate(x, y);
  cr->scale(k, k);
  cairo_set_source_surface(cr->cobj(), s, -srcX * sw / kStaticMapTileSize, -srcY * sw / kStaticMapTileSize);
  cairo_pattern_set_filter(cairo_get_source(cr->cobj()), k > 1.01 ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_GOOD);
  cr->paint();
  cr->restore();
}

}  // namespace

MapView::MapView(std::shared_ptr<MapTileStore> tiles) : tiles_(std::move(tiles)) {
  set_name("MapView");
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK | Gdk::SCROLL_MASK |
             Gdk::SMOOTH_SCROLL_MASK);
  set_hexpand(true);
  set_vexpand(true);
  if (tiles_) tilesChanged_ = tiles_->signalChanged().connect([this] { queue_draw(); });
}

// The signal, both timers and the tick callback hold a bare `this`, so all of them must end here;
// the shared tile store can outlive the view.
MapView::~MapView() {
  tilesChanged_.disconnect();
  debounce_.cancel();
  overlayDebounce_.cancel();
  removeTickCallback(*this, fadeTick_);
}

void MapView::setTileOverlay(std::optional<MapTileLayer> layer) {
  overlayLayer_ = std::move(layer);
  // Makes the next paint request this layer's tiles at once instead of waiting for the debounce.
  overlayAskedOnce_ = false;
  overlayShownAt_.clear();
  overlayOpacity_.clear();
  overlayVisible_.clear();
  queue_draw();
}

std::optional<double> MapView::overlayTileOpacity(const std::string& url) const {
  const auto it = overlayOpacity_.find(url);
  if (it == overlayOpacity_.end()) return std::nullopt;
  return it->second;
}

void MapView::setBaseLayer(std::optional<MapTileLayer> layer) {
  layer_ = std::move(layer);
  askedOnce_ = false;
  queue_draw();
}

void MapView::setZoomLimits(double minZoom, double maxZoom) {
  minZoom_ = minZoom;
  // Keeps the range valid for std::clamp: limits of 5 and 3 become 5 and 5.
  maxZoom_ = std::max(minZoom, maxZoom);
  zoom_ = std::clamp(zoom_, minZoom_, maxZoom_);
  queue_draw();
}

MapViewport MapView::viewport() const {
  return {center_, zoom_, rotation_, static_cast<double>(get_allocated_width()), static_cast<double>(get_allocated_height())};
}

void MapView::moveTo(MapLatLng center, double zoom) {
  if (!isFiniteMapCoord(center.lat, center.lng) || !std::isfinite(zoom)) return;
  center_ = {clampMercatorLatitude(center.lat), center.lng};
  zoom_ = std::clamp(zoom, minZoom_, maxZoom_);
  cameraMoved(false);
}

void MapView::panBy(double dx, double dy) {
  const MapViewport v = viewport();
  // The centre moves against the drag: dragging 10 px to the right brings the place 10 px left of
  // the middle to the centre.
  center_ = v.toGeo({v.width / 2 - dx, v.height / 2 - dy});
  center_.lat = clampMercatorLatitude(center_.lat);
  // Wraps the longitude into -180 to 180, so panning on past the date line to 190 gives -170.
  center_.lng = std::remainder(center_.lng, 360.0);
  cameraMoved(true);
}

void MapView::zoomAround(double delta, MapPoint anchor) {
  const double next = std::clamp(zoom_ + delta, minZoom_, maxZoom_);
  // At a zoom limit nothing moves, so listeners hear nothing either.
  if (next == zoom_) return;
  // The point under the pointer stays under it.
  const MapLatLng under = viewport().toGeo(anchor);
  zoom_ = next;
  MapViewport v = viewport();
  const MapPoint moved = v.toScreen(under);
  v.center = center_;
  // Shifts the centre by as much as the zoom displaced the anchored place. In a view 300 px wide
  // with the anchor at x = 100, doubling the scale puts the place at 50; centring on x = 150 + (50
  // - 100) = 100 brings it back to 100.
  center_ = v.toGeo({v.width / 2 + (moved.x - anchor.x), v.height / 2 + (moved.y - anchor.y)});
  center_.lat = clampMercatorLatitude(center_.lat);
  cameraMoved(true);
}

void MapView::rotateBy(double degrees) {
  // fmod keeps the sign, so the angle may be negative: -350 turned by -20 becomes -10.
  rotation_ = std::fmod(rotation_ + degrees, 360.0);
  cameraMoved(true);
}

void MapView::cameraMoved(bool byUser) {
  scheduleTiles();
  queue_draw();
  cameraChanged_.emit(byUser);
}

void MapView::scheduleTiles() {
  if (overlayLayer_ && overlayAskedOnce_) {
    // Each camera move restarts the wait, so a continuous drag requests tiles only once it pauses
    // for debounceMs.
    overlayDebounce_.cancel();
    overlayDebounce_ = platform::Timer::once(std::chrono::milliseconds(overlayLayer_->debounceMs), [this] { requestOverlayTiles(); });
  }
  if (!layer_ || !askedOnce_) return;  // the first paint asks at once
  debounce_.cancel();
  debounce_ = platform::Timer::once(std::chrono::milliseconds(layer_->debounceMs), [this] { requestTilesNow(); });
}

void MapView::requestOverlayTiles() {
  if (!overlayLayer_ || !tiles_) return;
  overlayAskedOnce_ = true;
  const auto& o = *overlayLayer_;
  for (const auto& t : mapViewTiles(viewport(), o.nativeMaxZoom, o.buffer))
    if (!o.wanted || o.wanted(t.zoom, t.column, t.row)) tiles_->request(o.url(t.zoom, t.column, t.row));
}

void MapView::paintTileOverlay(const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v) {
  overlayVisible_.clear();
  overlayOpacity_.clear();
  if (!overlayLayer_ || !tiles_) return;
  if (!overlayAskedOnce_) requestOverlayTiles();
  const auto& o = *overlayLayer_;
  const auto now = platform::clock().steadyNow();
  bool fading = false;
  // Rebuilt on each paint from the tiles drawn now, so the start times of tiles that left the view
  // or the store are forgotten.
  std::map<std::string, std::chrono::steady_clock::time_point> shown;
  for (const auto& t : mapViewTiles(v, o.nativeMaxZoom, 0)) {
    if (o.wanted && !o.wanted(t.zoom, t.column, t.row)) continue;
    const std::string url = o.url(t.zoom, t.column, t.row);
    overlayVisible_.push_back(url);
    cairo_surface_t* s = tiles_->lookup(url);
    if (!s) continue;  // a tile that went and comes back fades in again
    const auto was = overlayShownAt_.find(url);
    const auto since = was == overlayShownAt_.end() ? now : was->second;
    shown[url] = since;
    double alpha = 1;
    if (o.fadeInMs > 0) {
      // With fadeInMs at 200, a tile first seen 50 ms ago gets 0.25. On its first paint it gets 0
      // and is not drawn, but it still counts as fading, which starts the frames that will show
      // it.
      alpha = std::clamp(std::chrono::duration<double, std::milli>(now - since).count() / o.fadeInMs, 0.0, 1.0);
      fading = fading || alpha < 1;
    }
    overlayOpacity_[url] = alpha;
    if (alpha <= 0) continue;
    if (alpha >= 1) {
      paintSurface(cr, s, t.x, t.y, t.size, 0, 0, kStaticMapTileSize);
      continue;
    }
    // The tile is drawn into a group first, because the opacity is applied when the finished group
    // is painted.
    cr->push_group();
    paintSurface(cr, s, t.x, t.y, t.size, 0, 0, kStaticMapTileSize);
    cr->pop_group_to_source();
    cr->paint_with_alpha(alpha);
  }
  overlayShownAt_ = std::move(shown);
  // Frames run only while a tile is still fading.
  if (fading && !fadeTick_) {
    fadeTick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
      // The callback only asks for a paint; the paint that finds no tile fading removes it.
      queue_draw();
      return true;
    });
  } else if (!fading && fadeTick_) {
    removeTickCallback(*this, fadeTick_);
  }
}

void MapView::requestTilesNow() {
  if (overlayLayer_) requestOverlayTiles();
  if (!layer_ || !tiles_) return;
  askedOnce_ = true;
  for (const auto& t : mapViewTiles(viewport(), layer_->nativeMaxZoom, layer_->buffer)) tiles_->request(layer_->url(t.zoom, t.column, t.row));
}

bool MapView::tilesLoaded() const {
  // Before the first paint the list is empty, and all_of would call that loaded.
  if (!tiles_ || visible_.empty()) return false;
  return std::all_of(visible_.begin(), visible_.end(), [&](const std::string& u) { return tiles_->lookup(u) != nullptr; });
}

bool MapView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  paint(cr, get_allocated_width(), get_allocated_height());
  return true;
}

void MapView::paint(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
  sourceArgb(cr, background_);
  cr->paint();
  visible_.clear();
  if (width <= 0 || height <= 0) return;
  const MapViewport v{center_, zoom_, rotation_, double(width), double(height)};
  if (layer_ && tiles_) {
    // Later paints skip this and leave requests to the debounce timers, so redraws alone do not
    // ask for tiles.
    if (!askedOnce_) requestTilesNow();
    cr->save();
    if (rotation_ != 0) {
      // Turns the canvas about the middle of the view rather than its top left corner.
      cr->translate(width / 2.0, height / 2.0);
      cr->rotate(rotation_ * M_PI / 180.0);
      cr->translate(-width / 2.0, -height / 2.0);
    }
    for (const auto& t : mapViewTiles(v, layer_->nativeMaxZoom, 0)) {
      const std::string url = layer_->url(t.zoom, t.column, t.row);
      visible_.push_back(url);
      if (cairo_surface_t* s = tiles_->lookup(url)) {
        // Column 5, row 2 has the parent at column 2, row 1; remainders 1 and 0 pick its top right
        // quarter, which is drawn at twice the scale.
        paintSurface(cr, s, t.x, t.y, t.size, 0, 0, kStaticMapTileSize);
      } else if (t.zoom > 0) {
        // The parent tile's quarter stands in until the tile arrives.
        if (cairo_surface_t* p = tiles_->lookup(layer_->url(t.zoom - 1, t.column / 2, t.row / 2)))
          paintSurface(cr, p, t.x, t.y, t.size, (t.column % 2) * 128.0, (t.row % 2) * 128.0, 128);
      }
    }
    paintTileOverlay(cr, v);
    cr->restore();
  }
  // Drawn after the rotation is undone, so the callback works in plain widget coordinates and must
  // apply the rotation in `v` itself.
  if (overlay_) {
    cr->save();
    overlay_(cr, v);
    cr->restore();
  }
}

bool MapView::on_button_press_event(GdkEventButton* e) {
  // GDK sends extra events for double and triple clicks; only the plain press starts a gesture.
  if (e->button != 1 || e->type != GDK_BUTTON_PRESS) return false;
  press_ = last_ = MapPoint{e->x, e->y};
  moved_ = 0;
  // Read once at the press, so letting go of Shift halfway does not turn a rotation into a pan.
  rotating_ = (e->state & GDK_SHIFT_MASK) != 0;
  return true;
}

bool MapView::on_motion_notify_event(GdkEventMotion* e) {
  if (!last_) return false;
  const double dx = e->x - last_->x, dy = e->y - last_->y;
  // Adds up the path, not the distance from the press: 3 px right and 3 px back make 6, which is
  // no longer a tap.
  moved_ += std::abs(dx) + std::abs(dy);
  last_ = MapPoint{e->x, e->y};
  // `last_` has already advanced, so the movement spent within the slop is dropped and the map
  // does not jump when the drag takes hold.
  if (moved_ < kTapSlop) return true;
  if (rotating_) rotateBy(dx * 0.5);
  else if (panEnabled_) panBy(dx, dy);
  return true;
}

bool MapView::on_button_release_event(GdkEventButton* e) {
  if (e->button != 1 || !press_) return false;
  // Copied before the reset, and the drag state is cleared before the signal, so a tap handler
  // finds no gesture in progress.
  const MapPoint at = *press_;
  press_.reset();
  last_.reset();
  if (moved_ < kTapSlop) tapped_.emit(at);
  return true;
}

bool MapView::on_scroll_event(GdkEventScroll* e) {
  double delta = 0;
  if (e->direction == GDK_SCROLL_UP) delta = 0.5;
  else if (e->direction == GDK_SCROLL_DOWN) delta = -0.5;
  else if (e->direction == GDK_SCROLL_SMOOTH) delta = std::clamp(-e->delta_y * 0.25, -1.0, 1.0);
  if (delta == 0) return false;
  zoomAround(delta, {e->x, e->y});
  return true;
}

}  // namespace vantrel
