/*
 * Wraps one MapView and keeps it in step with the chat message, the signed-in user and the
 * device's own position. Each of these changes runs through resolve, which picks the shared point,
 * moves the camera while following and then calls refresh to set the widgets and queue a repaint.
 * Pin, dot and circle are painted by a callback that reads the same members. The constructor
 * prepares the widgets first, then listens, resolves once, and only then starts waiting for the
 * device's position.
 */
#include "application/widgets/pets/live_location_map_view.h"

#include <glib.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "application/core/chat/chat_controller.h"
#include "application/core/chat/composer/composer_payloads.h"
#include "application/core/chat/signed_in_user.h"
#include "application/core/pets/device_location.h"
#include "application/widgets/map/map_tile_store.h"
#include "application/widgets/map/map_view.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

// The deepest level asked of the satellite service; at zoom 19 one of its tiles is drawn at twice
// its width and height.
constexpr int kSatelliteNativeMaxZoom = 18;

void ensureStyles() {
  installStyleSheetOnce(R"css(
    .live-map-control { background-image: none; background-color: #FFFFFF; border: none; border-radius: 20px;
                        box-shadow: 0 1px 4px rgba(0,0,0,0.3); padding: 0; min-width: 40px; min-height: 40px; }
    .live-map-control.compact { border-radius: 18px; min-width: 36px; min-height: 36px; }
    .live-map-card { background-color: rgba(255,255,255,0.94); border-radius: 14px; padding: 10px 14px;
                     box-shadow: 0 2px 8px rgba(0,0,0,0.2); }
    .live-map-card-title { font-size: 15px; font-weight: 600; }
    .live-map-card-dot { color: #1E88E5; }
    .live-map-unavailable { background-color: #FFFFFF; }
  )css");
}

std::string fixed6(double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  return buf;
}

// The red location pin, its tip at (x, y).
void drawPin(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double size) {
  // For a size of 44 the head has radius 13.2 and its centre lies 27.28 above the tip, so the pin
  // rises 40.48 in all. The arc from pi to 2 pi runs over the top, because y grows downwards in
  // Cairo.
  const double r = size * 0.3, cy = y - size + r + size * 0.08;
  cr->save();
  cr->move_to(x, y);
  cr->curve_to(x - r * 0.4, y - size * 0.28, x - r, cy + r * 0.6, x - r, cy);
  cr->arc(x, cy, r, M_PI, 2 * M_PI);
  cr->curve_to(x + r, cy + r * 0.6, x + r * 0.4, y - size * 0.28, x, y);
  cr->close_path();
  cr->set_source_rgb(0xE5 / 255.0, 0x39 / 255.0, 0x35 / 255.0);
  cr->fill();
  cr->arc(x, cy, r * 0.4, 0, 2 * M_PI);
  cr->set_source_rgb(1, 1, 1);
  cr->fill();
  cr->restore();
}


}  // namespace

LiveLocationMapView::LiveLocationMapView(platform::state::ProviderContainer& container, Inputs inputs)
    : scope_(container), in_(std::move(inputs)), full_(in_.chrome == LiveLocationMapChrome::full) {
  set_name("LiveLocationMapView");
  ensureStyles();
  location_ = in_.location;
  map_ = std::make_unique<MapView>(sharedMapTileStore());
  map_->setZoomLimits(kMinZoom, kMaxZoom);
  map_->setOverlay([this](const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v) { paintOverlay(cr, v); });
  // A drag or the wheel moves the camera off the shared point: it stops following.
  map_->signalCameraChanged().connect([this](bool byUser) {
    // resolve moves this camera too while following, so only moves made by the user may clear the
    // flag.
    if (byUser) follow_ = false;
  });
  map_->signalTapped().connect([this](MapPoint) { tap(); });
  map_->moveTo(map_->center(), kInitialZoom);
  applyLayer();
  add(*map_);

  const int iconSize = full_ ? 22 : 18;
  auto control = [&](Gtk::Button& b, const char* icon, const std::string& tip) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    image->set_pixel_size(iconSize);
    b.set_image(*image);
    b.set_tooltip_text(tip);
    b.get_style_context()->add_class("live-map-control");
    if (!full_) b.get_style_context()->add_class("compact");
    b.set_valign(Gtk::ALIGN_START);
  };
  control(close_, "window-close-symbolic", "Close");
  control(style_, "image-x-generic-symbolic", "Satellite view");
  control(onMe_, "find-location-symbolic", "Center on me");
  control(onShared_, "mark-location-symbolic", "Center on shared location");
  control(both_, "zoom-fit-best-symbolic", "Show both");
  close_.signal_clicked().connect([this] {
    if (in_.onClose) in_.onClose();
  });
  style_.signal_clicked().connect([this] {
    satellite_ = !satellite_;
    applyLayer();
    refresh();
  });
  onMe_.signal_clicked().connect([this] {
    if (!myPosition_) return;
    // Following has to stop, or the next position of the share would pull the camera away from the
    // viewer.
    follow_ = false;
    moveCamera(*myPosition_, 16);
  });
  onShared_.signal_clicked().connect([this] {
    // Switched on even when no point is known yet, so that resolve moves the camera as soon as one
    // arrives. The current zoom is kept.
    follow_ = true;
    if (shared_) moveCamera(*shared_, zoom());
  });
  both_.signal_clicked().connect([this] {
    if (!shared_) return;
    if (!myPosition_) {
      follow_ = true;
      moveCamera(*shared_, 15);
      return;
    }
    follow_ = false;
    const auto cam = fitMapToPoints(*shared_, *myPosition_, map_->get_allocated_width(), map_->get_allocated_height(),
                                    72, kMinZoom, kMaxZoom);
    moveCamera(cam.center, cam.zoom);
  });
  const int margin = full_ ? 8 : 6;
  controls_.set_margin_start(margin);
  controls_.set_margin_end(margin);
  controls_.set_margin_top(margin);
  controls_.set_valign(Gtk::ALIGN_START);
  controls_.pack_start(close_, Gtk::PACK_SHRINK);
  // pack_end fills from the right edge inwards, so the full form reads, left to right: close, on
  // me, on shared, both, style.
  controls_.pack_end(style_, Gtk::PACK_SHRINK);
  if (full_) {
    controls_.pack_end(both_, Gtk::PACK_SHRINK);
    controls_.pack_end(onShared_, Gtk::PACK_SHRINK);
    controls_.pack_end(onMe_, Gtk::PACK_SHRINK);
  }
  add_overlay(controls_);
  set_overlay_pass_through(controls_, false);
  controls_.show_all();
  // The show_all above also reveals this button in the full form. It stays hidden, even through
  // later show_all calls, until refresh finds an own position.
  onMe_.set_no_show_all(true);
  onMe_.hide();

  cardTitle_.get_style_context()->add_class("live-map-card-title");
  cardDot_.get_style_context()->add_class("live-map-card-dot");
  cardDot_.set_text("Blue dot = your current location");
  for (auto* l : {&cardTitle_, &cardPoint_, &cardAccuracy_, &cardDot_}) {
    l->set_xalign(0);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    l->set_no_show_all(true);
    card_.pack_start(*l, Gtk::PACK_SHRINK);
  }
  card_.get_style_context()->add_class("live-map-card");
  card_.set_valign(Gtk::ALIGN_END);
  card_.set_margin_start(12);
  card_.set_margin_end(12);
  card_.set_margin_bottom(12);
  card_.set_no_show_all(true);
  if (full_) add_overlay(card_);

  unavailable_.set_text("Location unavailable");
  unavailable_.get_style_context()->add_class("live-map-unavailable");
  unavailable_.set_no_show_all(true);
  add_overlay(unavailable_);

  scope_.listen(chatProvider(in_.conversationId), [this](const auto*, const auto&) { resolve(); });
  scope_.listen(signedInUserIdProvider, [this](const auto*, const auto&) { resolve(); });
  resolve();
  if (shared_) map_->moveTo(*shared_, kInitialZoom);
  tasks_.spawn(watchOwnPosition());
  map_->show();
}

// Cancelled before the members are destroyed, as the watch callback holds a bare pointer to this
// view.
LiveLocationMapView::~LiveLocationMapView() { ownFixes_.cancel(); }

MapLatLng LiveLocationMapView::center() const { return map_->center(); }

int LiveLocationMapView::zoom() const { return static_cast<int>(std::lround(map_->zoom())); }

void LiveLocationMapView::applyLayer() {
  // Satellite imagery stops at zoom 18: deeper, its tiles are drawn larger.
  if (satellite_)
    map_->setBaseLayer(MapTileLayer{.id = "live-location-satellite",
                                    .url = [](int z, int x, int y) { return satelliteMapTileUrl(mapSatelliteTileBaseUrl(), z, x, y); },
                                    .nativeMaxZoom = kSatelliteNativeMaxZoom,
                                    .buffer = 1});
  else
    map_->setBaseLayer(MapTileLayer{.id = "live-location-street",
                                    .url = [](int z, int x, int y) { return staticMapTileUrl(mapTileBaseUrl(), z, x, y); },
                                    .nativeMaxZoom = kMaxZoom,
                                    .buffer = 1});
}

// False while nobody is signed in, and also while the message is not in the chat, since resolve
// then leaves no sender to compare.
bool LiveLocationMapView::mine() const {
  const std::string& me = scope_.container().read(signedInUserIdProvider);
  return !me.empty() && senderId_ && *senderId_ == me;
}

bool LiveLocationMapView::ownActiveShare() const { return mine() && liveActive_; }

// During the viewer's own running share the pin already stands on the own position, so a dot would
// mark it twice.
bool LiveLocationMapView::blueDotShown() const { return myPosition_ && !ownActiveShare(); }

// Tests mine rather than ownActiveShare: once the viewer's own share has ended the dot returns,
// but the circle stays away.
bool LiveLocationMapView::accuracyCircleShown() const { return myPosition_ && myAccuracy_ && !mine(); }

// Works out the shared point from scratch, whichever source changed. A loaded message with a
// location wins; otherwise the opener's copy is used and the sender is unknown. Coordinates that
// tryMapLatLng turns down leave shared_ empty, which the painting, the card and the tile queries
// treat as unavailable.
void LiveLocationMapView::resolve() {
  const ChatState& chat = scope_.container().read(chatProvider(in_.conversationId));
  const Message* found = nullptr;
  if (const auto i = chat.messages.indexOf(in_.messageId)) found = &chat.messages[*i];
  if (found && found->location) {
    location_ = *found->location;
    senderId_ = found->senderId;
  } else {
    location_ = in_.location;
    senderId_.reset();
  }
  liveActive_ = location_.isLiveActive();
  // The device's own fix is fresher than the copy of the own running share that went through the server.
  if (ownActiveShare() && myPosition_) shared_ = myPosition_;
  else shared_ = tryMapLatLng(location_.lat, location_.lng);
  // Compared with the last point followed, about a centimetre of latitude counts as a move. A
  // shift of 5e-8 degrees is skipped and lastFollowed_ is kept, so small steps add up until they
  // count. Other chat updates therefore do not recentre the map.
  if (shared_ && follow_ &&
      (!lastFollowed_ || std::abs(lastFollowed_->lat - shared_->lat) >= 1e-7 || std::abs(lastFollowed_->lng - shared_->lng) >= 1e-7)) {
    lastFollowed_ = shared_;
    map_->moveTo(*shared_, map_->zoom());
  }
  refresh();
}

void LiveLocationMapView::refresh() {
  style_.set_tooltip_text(satellite_ ? "Standard map" : "Satellite view");
  if (auto* image = dynamic_cast<Gtk::Image*>(style_.get_image()))
    image->set_from_icon_name(satellite_ ? "view-grid-symbolic" : "image-x-generic-symbolic", Gtk::ICON_SIZE_BUTTON);
  unavailable_.set_visible(!shared_);
  onMe_.set_visible(full_ && myPosition_);
  if (full_ && shared_) {
    cardTitle_.set_text(location_.label && !location_.label->empty() ? *location_.label : "Shared location");
    cardPoint_.set_text(fixed6(shared_->lat) + ", " + fixed6(shared_->lng));
    cardTitle_.show();
    cardPoint_.show();
    if (location_.accuracy) {
      cardAccuracy_.set_text("GPS accuracy \u00B1" + std::to_string(std::lround(*location_.accuracy)) + " m");
      cardAccuracy_.show();
    } else {
      cardAccuracy_.hide();
    }
    cardDot_.set_visible(blueDotShown());
    card_.show();
  } else {
    card_.hide();
  }
  // The overlay is painted from this view's members, so a repaint is needed even when the camera
  // stays put.
  map_->queue_draw();
}

// Lists the card's lines from top to bottom. The card is tested as well, because hiding it in
// refresh leaves the labels' own visible flags set.
std::vector<std::string> LiveLocationMapView::infoLines() const {
  std::vector<std::string> out;
  for (const auto* l : {&cardTitle_, &cardPoint_, &cardAccuracy_, &cardDot_})
    if (card_.get_visible() && l->get_visible()) out.push_back(l->get_text());
  return out;
}

// Limits the target level: three steps in from 18 ask for 21 and end at 19.
void LiveLocationMapView::moveCamera(MapLatLng to, int zoom) { map_->moveTo(to, std::clamp(zoom, kMinZoom, kMaxZoom)); }

void LiveLocationMapView::panBy(double dx, double dy) {
  follow_ = false;
  map_->panBy(dx, dy);
}

void LiveLocationMapView::zoomBy(int steps) {
  follow_ = false;
  moveCamera(map_->center(), zoom() + steps);
}

void LiveLocationMapView::tap() {
  if (in_.onMapTap) in_.onMapTap();
}

// A fix without finite coordinates is dropped and the last good position stays. An accuracy that
// is zero, negative or not finite is stored as none, which leaves the dot without a circle.
// resolve follows because the fix may also move the pin.
void LiveLocationMapView::applyOwnFix(const PositionFix& fix) {
  if (!isFiniteMapCoord(fix.lat, fix.lng)) return;
  myPosition_ = MapLatLng{fix.lat, fix.lng};
  myAccuracy_ = std::isfinite(fix.accuracy) && fix.accuracy > 0 ? std::optional(fix.accuracy) : std::nullopt;
  resolve();
}

// Waits for one position first and subscribes to later ones only after it has arrived; if that
// first request throws, no watch is started.
platform::Task<void> LiveLocationMapView::watchOwnPosition() {
  // Without permission or a position the map works without the blue dot.
  try {
    auto source = scope_.container().read(deviceLocationSourceProvider);
    if (!source) co_return;
    // The wait is bound to lifetime_, because the lines after it use members of a view that may be
    // gone by then.
    auto fix = co_await platform::guarded(lifetime_, source->currentFix());
    applyOwnFix(fix);
    ownFixes_ = source->watch([this](const PositionFix& f) { applyOwnFix(f); });
  } catch (const std::exception& e) {
    g_debug("LiveLocationMapView: no own position: %s", e.what());
  }
}

bool LiveLocationMapView::tilesLoaded() const { return shared_ && map_->tilesLoaded(); }

// Refills one cached vector on each call, so a reference from an earlier call sees its content
// replaced.
const std::vector<BubbleImageRequest>& LiveLocationMapView::tileRequests() const {
  requests_.clear();
  if (shared_)
    for (const auto& url : map_->visibleTileUrls())
      requests_.push_back(BubbleImageRequest{.source = url,
                                             .decodeWidth = kStaticMapTileSize,
                                             .mapTile = true,
                                             .headers = {{"User-Agent", kMapTileUserAgent}}});
  return requests_;
}

// Paints circle, pin and dot in that order, so the dot stays visible where it meets the pin. The
// two predicates ensure that the optionals dereferenced here are set.
void LiveLocationMapView::paintOverlay(const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v) {
  if (!shared_) {
    cr->set_source_rgb(0xE0 / 255.0, 0xE0 / 255.0, 0xE0 / 255.0);
    cr->paint();
    return;
  }
  if (accuracyCircleShown()) {
    const MapPoint at = v.toScreen(*myPosition_);
    // Accuracy is in metres and the radius in pixels: 30 m at 1.5 m per pixel gives 20.
    const double r = *myAccuracy_ / v.metersPerPixel();
    cr->arc(at.x, at.y, r, 0, 2 * M_PI);
    cr->set_source_rgba(0x1E / 255.0, 0x88 / 255.0, 0xE5 / 255.0, 0.15);
    cr->fill_preserve();
    cr->set_line_width(1);
    cr->set_source_rgba(0x1E / 255.0, 0x88 / 255.0, 0xE5 / 255.0, 0.35);
    cr->stroke();
  }
  const MapPoint pin = v.toScreen(*shared_);
  drawPin(cr, pin.x, pin.y, full_ ? 44 : 36);
  if (blueDotShown()) {
    const MapPoint at = v.toScreen(*myPosition_);
    cr->arc(at.x, at.y + 1, 10, 0, 2 * M_PI);
    cr->set_source_rgba(0, 0, 0, 0.2);
    cr->fill();
    cr->arc(at.x, at.y, 9, 0, 2 * M_PI);
    cr->set_source_rgb(1, 1, 1);
    cr->fill();
    cr->arc(at.x, at.y, 6.5, 0, 2 * M_PI);
    cr->set_source_rgb(0x1E / 255.0, 0x88 / 255.0, 0xE5 / 255.0);
    cr->fill();
  }
}

}  // namespace vantrel
