/*
 * Builds the map page that the zone screens derive from, with the style sheet and icon helpers
 * they share. Taps append corners to sketch_ while sketching() is true; setSketch() and
 * undoSketchPoint() change it too, and each change calls onSketchChanged() before asking for a
 * redraw. A change of the tracking state redraws the map and, until a fit has succeeded, queues
 * one camera move onto the zones. The idle callbacks test a lifetime_ token first, because they
 * can run after the page is gone.
 */
#include "application/screens/pets/kitten_zone_map_page.h"

#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/pets/kitten_map_camera.h"
#include "application/core/session/session_state.h"
#include "application/l10n/kitten_zone_texts.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/map/map_tile_store.h"
#include "application/widgets/map/map_view.h"
#include "application/widgets/map/map_zone_layer.h"
#include "application/widgets/shell/app_bar_back.h"

namespace vantrel {

// The viewers screen is not a map page and calls this for itself. The names with @ are GTK named
// colours that this sheet uses but does not define.
void installKittenZoneStyles() {
  installStyleSheetOnce(R"css(
    .kitten-zone-appbar { background-color: @app_surface; padding: 4px 6px; border-bottom: 1px solid alpha(#000000, 0.08); }
    .kitten-zone-appbar button { background-image: none; background-color: transparent; border: none; box-shadow: none;
                                 min-width: 36px; min-height: 36px; padding: 0; }
    .kitten-zone-title { font-size: 18px; font-weight: 700; color: @app_ink; }
    .kitten-zone-panel { padding: 10px 16px; background-color: @app_surface; }
    .kitten-zone-hint { color: @app_muted; font-size: 13px; }
    .kitten-zone-style { background-image: none; background-color: #FFFFFF; color: #7C6FF0; border: none;
                         border-radius: 12px; min-width: 40px; min-height: 40px; padding: 0;
                         box-shadow: 0 1px 3px rgba(0,0,0,0.3); }
    .kitten-zone-save { background-image: none; background-color: #7C6FF0; color: #FFFFFF; border: none;
                        border-radius: 18px; padding: 4px 18px; font-weight: 600; }
    .kitten-zone-empty { color: @app_muted; font-size: 13px; padding: 16px; }
    .kitten-zone-outside { color: #C62828; font-size: 13px; font-weight: 600; padding: 6px 16px; }
    .kitten-zone-row-title { font-size: 14px; font-weight: 600; color: @app_ink; }
    .kitten-zone-row-subtitle { font-size: 12px; color: @app_muted; }
  )css");
}

Gtk::Widget* kittenZoneIcon(const char* name, int size) {
  auto* image = Gtk::make_managed<Gtk::Image>();
  image->set_from_icon_name(name, Gtk::ICON_SIZE_BUTTON);
  image->set_pixel_size(size);
  return image;
}

void setKittenZoneButtonIcon(Gtk::Button& button, const char* name) {
  // The cast gives null both for a button without an image and for one whose image is another kind
  // of widget; either gets a new icon below.
  if (auto* image = dynamic_cast<Gtk::Image*>(button.get_image())) {
    image->set_from_icon_name(name, Gtk::ICON_SIZE_BUTTON);
    image->set_pixel_size(20);
    return;
  }
  button.set_image(*kittenZoneIcon(name, 20));
}

KittenZoneMapPage::KittenZoneMapPage(const std::string& name, const std::string& title, double startZoom,
                                     std::uint32_t sketchArgb)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      scope_(appProviderContainer()),
      tiles_(std::make_shared<MapTileStore>()),
      sketchArgb_(sketchArgb) {
  set_name(name);
  installKittenZoneStyles();
  appBar_.get_style_context()->add_class("kitten-zone-appbar");
  title_.set_text(title);
  title_.set_xalign(0);
  title_.get_style_context()->add_class("kitten-zone-title");
  appBar_.pack_start(*appBarBackButton(), Gtk::PACK_SHRINK);
  appBar_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  appBar_.pack_start(actions_, Gtk::PACK_SHRINK);
  pack_start(appBar_, Gtk::PACK_SHRINK);
  panel_.get_style_context()->add_class("kitten-zone-panel");
  // Keeps show_all() on the page from revealing the panel; it appears only when shown by itself.
  panel_.set_no_show_all(true);
  pack_start(panel_, Gtk::PACK_SHRINK);

  // Comes ahead of the style calls and listeners below, since redrawMap(), toggleStyle() and
  // fitPoints() use map_ without a null check.
  map_ = std::make_unique<MapView>(tiles_);
  // The same range as the clamp in fitPoints(); change the two together.
  map_->setZoomLimits(15, 23);
  map_->moveTo(kittenMapDefaultCenter(), startZoom);
  map_->setOverlay([this](const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v) { paintOverlay(cr, v); });
  // The tap is turned into latitude and longitude at once, so a corner stays on its place when the
  // map is panned or zoomed. sketching() is pure virtual and is asked here at the tap, not while
  // this constructor runs, when the derived class does not exist yet.
  map_->signalTapped().connect([this](MapPoint at) {
    if (!sketching()) return;
    const MapLatLng g = map_->toGeo(at);
    sketch_.push_back({g.lat, g.lng});
    onSketchChanged();
    redrawMap();
  });
  applyKittenMapStyle(*map_, styleValue_);
  applyKittenGardenOverlay(*map_);
  area_.add(*map_);
  style_.get_style_context()->add_class("kitten-zone-style");
  style_.set_halign(Gtk::ALIGN_END);
  style_.set_valign(Gtk::ALIGN_END);
  style_.set_margin_end(12);
  style_.set_margin_bottom(12);
  style_.signal_clicked().connect([this] { toggleStyle(); });
  area_.add_overlay(style_);
  pack_start(area_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(footer_, Gtk::PACK_SHRINK);
  toggleStyle();  // sets the button for the starting style, twice over
  toggleStyle();

  scope_.listen(kittenTrackingProvider, [this](const KittenTrackingState*, const KittenTrackingState& s) {
    onTrackingChanged();
    redrawMap();
    // Until the first fit, zones that arrive move the camera onto them after the next frame.
    if (!fitsZones() || fitted_ || fitQueued_ || s.geofences.empty()) return;
    // Lets several changes before the next idle moment share one fit: three pushes in a row queue
    // a single callback.
    fitQueued_ = true;
    Glib::signal_idle().connect_once([this, life = lifetime_.token()] {
      if (life.expired()) return;
      // Lowered before the attempt, so if the fit fails, the next change can queue another.
      fitQueued_ = false;
      fitZones();
    });
  });
  // After the first frame: the zones, then the camera onto them.
  Glib::signal_idle().connect_once([this, life = lifetime_.token()] {
    if (life.expired()) return;
    tasks_.spawn([this]() -> platform::Task<void> {
      // Awaited through guarded(), so the camera is not touched if the page goes away during the
      // request.
      co_await platform::guarded(lifetime_, tracker().loadGeofences());
      if (fitsZones()) fitZones();
    });
  });
}

// Defined here because destroying the unique_ptr needs the complete MapView, which the header only
// declares.
KittenZoneMapPage::~KittenZoneMapPage() = default;

// False as well when no one is signed in.
bool KittenZoneMapPage::canEdit() {
  const auto& me = scope_.read(sessionProvider).me;
  return me && me->isFounder;
}

KittenTrackingNotifier& KittenZoneMapPage::tracker() {
  return platform::state::notifierOf(scope_.container(), kittenTrackingProvider);
}

const KittenTrackingState& KittenZoneMapPage::trackingState() { return scope_.read(kittenTrackingProvider); }

// Replaces the whole sketch; an empty vector clears it.
void KittenZoneMapPage::setSketch(std::vector<GeoPoint> points) {
  sketch_ = std::move(points);
  onSketchChanged();
  redrawMap();
}

void KittenZoneMapPage::undoSketchPoint() {
  // pop_back() on an empty vector is undefined, and with nothing changed the hook need not run.
  if (sketch_.empty()) return;
  sketch_.pop_back();
  onSketchChanged();
  redrawMap();
}

// The number and the text are joined as they are, so a space between them has to come from the
// text.
std::string KittenZoneMapPage::pointCountText() const {
  return std::to_string(sketch_.size()) + kittenZoneText(KittenZoneText::points);
}

// Gathers the corners of all zones into one set of points, leaving out coordinates that are not
// finite. fitted_ turns true only when the camera has moved, so a page without zones stays open to
// a later fit.
void KittenZoneMapPage::fitZones() {
  std::vector<MapLatLng> points;
  for (const auto& z : trackingState().geofences)
    for (const auto& p : z.polygon)
      if (isFiniteMapCoord(p.lat, p.lng)) points.push_back({p.lat, p.lng});
  if (fitPoints(points)) fitted_ = true;
}

bool KittenZoneMapPage::fitPoints(const std::vector<MapLatLng>& points, double padding) {
  if (points.empty()) return false;
  // A widget that has not been laid out reports a size of 1, so 430 by 600 stands in until then.
  // Width and height are tested separately.
  const double w = map_->get_allocated_width(), h = map_->get_allocated_height();
  const auto target = fitKittenMapToPoints(points, w > 1 ? w : 430, h > 1 ? h : 600, padding, 15, 18);
  if (!target) return false;
  // A zoom of 14.2 would be raised to 15 and one of 24 lowered to 23.
  map_->moveTo(target->center, std::clamp(target->zoom, 15.0, 23.0));
  return true;
}

// Toggling is enough because the style flips between two values; asking for the present one does
// nothing.
void KittenZoneMapPage::setMapStyle(KittenMapStyle style) {
  if (style != styleValue_) toggleStyle();
}

void KittenZoneMapPage::paintZones(const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v) {
  paintMapZones(cr, v, trackingState().geofences, {.labelsOnly = false, .fillAlpha = 0.22, .lineWidth = 2.5});
}

void KittenZoneMapPage::redrawMap() { map_->queue_draw(); }

// The order is the stacking: zones lowest, then what the derived screen adds, then the sketch on
// top, so its corners are not covered.
void KittenZoneMapPage::paintOverlay(const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v) {
  paintZones(cr, v);
  paintExtra(cr, v);
  if (sketching()) paintMapSketch(cr, v, sketch_, sketchArgb_);
}

// The icon and tooltip tell where the next press leads, not what is shown now: on satellite the
// tooltip offers the street map.
void KittenZoneMapPage::toggleStyle() {
  styleValue_ = toggledKittenMapStyle(styleValue_);
  applyKittenMapStyle(*map_, styleValue_);
  const bool satellite = styleValue_ == KittenMapStyle::satellite;
  setKittenZoneButtonIcon(style_, satellite ? "view-grid-symbolic" : "image-x-generic-symbolic");
  style_.set_tooltip_text(kittenZoneText(satellite ? KittenZoneText::toStreetMap : KittenZoneText::toSatellite));
}

}  // namespace vantrel
