/*
 * Runs the live pet map: it polls the tracker, draws the map with a row per pet, and handles live
 * mode with its wait for a GPS fix. Timers and buttons ask the tracker for data or changes; the
 * new state comes back through onTrackingChanged, which updates trails, waits, rows and view in
 * that order. active_ stops this work while another page covers the map, and notifierRead_ holds
 * back tracker calls until start() has run. The refresh rate and the watch tier both follow from
 * frequent_ and the pets' live flags, so code that changes either has to update both.
 */
#include "application/screens/pets/kitten_tracking_screen.h"

#include <glib.h>
#include <glibmm/markup.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "application/core/common/app_provider_container.h"
#include "application/core/pets/device_location.h"
#include "application/core/pets/kitten_daily_walk.h"
#include "application/core/pets/kitten_l10n.h"
#include "application/core/pets/kitten_map_camera.h"
#include "application/core/pets/kitten_map_marker_rules.h"
#include "application/core/pets/kitten_map_prefs.h"
#include "application/core/pets/kitten_zones.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/l10n/app_localizations.h"
#include "application/l10n/kitten_map_texts.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/map/map_tile_store.h"
#include "application/widgets/map/map_view.h"
#include "application/widgets/map/map_zone_layer.h"
#include "application/widgets/pets/kitten_pet_views.h"
#include "application/widgets/shell/app_toast.h"
#include "platform/async/clock.h"

namespace vantrel {

namespace {

using Clock = std::chrono::system_clock;
// The refresh timer uses the short period while a pet is live or frequent refresh is on, the long
// one otherwise.
constexpr auto kLivePeriod = std::chrono::seconds(3), kCalmPeriod = std::chrono::seconds(14);
// A wait for a live fix lasts at most 90 s, with a poll every 3 s, so about 30 polls.
constexpr auto kGpsWait = std::chrono::seconds(90), kGpsPoll = std::chrono::seconds(3);
constexpr auto kRecentFix = std::chrono::minutes(10);
constexpr std::size_t kMaxTrailPoints = 600;
constexpr std::uint32_t kRowMuted = 0xFF6E6785;  // the rows' muted text and fallback zone colour

// The pages that exist now, so the static notifyLifecycle can reach them. The constructor adds a
// page and the destructor removes it; a pointer left behind would dangle.
std::set<KittenTrackingScreen*>& liveScreens() {
  static std::set<KittenTrackingScreen*> s;
  return s;
}

bool hungarian() { return AppLocalizations::of().isHungarian(); }
// Reads the platform clock rather than the system one directly and cuts the result to Timestamp's
// resolution, so it compares directly with the pets' lastUpdateAt.
Timestamp nowStamp() { return std::chrono::time_point_cast<Timestamp::duration>(platform::clock().wallNow()); }
std::string t(KittenMapText k) { return kittenMapText(k); }

// Each page's constructor calls this. The class names are the link to the add_class calls further
// down: renaming one here without the other drops the style silently, and the four pill status
// names must match kClasses in rebuildRows.
void ensureStyles() {
  installStyleSheetOnce(R"css(
    .kitten-map-appbar { background-color: #FFFFFF; padding: 4px 6px; border-bottom: 1px solid alpha(#000000, 0.08); }
    .kitten-map-appbar button { background-image: none; background-color: transparent; border: none; box-shadow: none;
                                min-width: 36px; min-height: 36px; padding: 0; color: #3B3357; }
    .kitten-map-title { font-size: 18px; font-weight: 700; color: #2B2440; }
    .kitten-map-banner { color: #C2185B; background-color: #FFE8EC; font-size: 13px; font-weight: 600; padding: 8px 16px; }
    .kitten-map-inactive { background-color: #ECEEF1; }
    .kitten-map-waiting { color: #C2185B; background-color: #FFE8EC; font-size: 13px; font-weight: 700; border-radius: 20px;
                          padding: 8px 16px; box-shadow: 0 2px 6px rgba(0,0,0,0.2); }
    .kitten-map-frequent { color: #E65100; background-color: #FFF3E0; font-size: 13px; font-weight: 700; border-radius: 20px;
                           padding: 8px 14px; box-shadow: 0 2px 6px rgba(0,0,0,0.2); }
    .kitten-map-panel { background-color: rgba(255,255,255,0.94); border: 1px solid rgba(154,154,163,0.65);
                        border-radius: 18px 18px 30px 30px; padding: 8px 12px 10px 12px; box-shadow: 0 6px 20px rgba(0,0,0,0.14); }
    .kitten-map-row { background-image: none; background-color: transparent; border: none; box-shadow: none; padding: 0 6px;
                      border-radius: 10px; min-height: 40px; }
    .kitten-map-row.focused { background-color: alpha(#7C6FF0, 0.45); }
    .kitten-map-pill { font-size: 9px; font-weight: 700; border-radius: 10px; padding: 2px 6px; }
    .kitten-map-pill.online { background-color: #E8F5E9; color: #2E7D32; border: 1px solid alpha(#2E7D32, 0.28); }
    .kitten-map-pill.inaccurate { background-color: #FFF3E0; color: #E65100; border: 1px solid alpha(#E65100, 0.28); }
    .kitten-map-pill.initializing { background-color: #E3F2FD; color: #1565C0; border: 1px solid alpha(#1565C0, 0.28); }
    .kitten-map-pill.offline { background-color: #FFEBEE; color: #C62828; border: 1px solid alpha(#C62828, 0.28); }
    .kitten-map-fab { background-image: none; background-color: #FFFFFF; color: #7C6FF0; border: none; border-radius: 20px;
                      min-width: 40px; min-height: 40px; padding: 0; box-shadow: 0 1px 4px rgba(0,0,0,0.26); }
    .kitten-map-fab.active { background-color: #7C6FF0; color: #FFFFFF; }
    .kitten-map-panel switch { min-height: 20px; }
    .kitten-map-panel switch slider { min-width: 18px; min-height: 18px; }
  )css");
}


// Needed for text that goes into set_markup, where a plain "&" or "<" in a translation would be
// read as markup.
std::string escape(const std::string& s) { return Glib::Markup::escape_text(s); }


// The image is managed, so the widget that receives it deletes it. The pixel size overrides the
// size that the icon-size constant would give.
Gtk::Image* icon(const char* name, int size) {
  auto* image = Gtk::make_managed<Gtk::Image>();
  image->set_from_icon_name(name, Gtk::ICON_SIZE_BUTTON);
  image->set_pixel_size(size);
  return image;
}

// The two presence tests come first, so the optionals are dereferenced only when both hold a
// value.
bool finiteCoords(const TractivePet& p) { return p.lat && p.lng && isFiniteMapCoord(*p.lat, *p.lng); }

// Metres between two points on the WGS-84 ellipsoid (Vincenty's inverse formula); the
// spherical distance when the iteration does not settle (nearly antipodal points).
double vincentyMeters(MapLatLng a, MapLatLng b) {
  // A is the equatorial radius in metres, F the flattening and B the polar radius that follows
  // from them.
  constexpr double A = 6378137.0, F = 1 / 298.257223563, B = A * (1 - F);
  const double L = (b.lng - a.lng) * M_PI / 180;
  // Reduced latitudes: the latitudes projected onto a sphere, which lets the loop use spherical
  // trigonometry and correct for the flattening afterwards.
  const double U1 = std::atan((1 - F) * std::tan(a.lat * M_PI / 180)), U2 = std::atan((1 - F) * std::tan(b.lat * M_PI / 180));
  const double sinU1 = std::sin(U1), cosU1 = std::cos(U1), sinU2 = std::sin(U2), cosU2 = std::cos(U2);
  double lambda = L, sinSigma = 0, cosSigma = 0, sigma = 0, cos2Alpha = 0, cos2SigmaM = 0;
  // Each round improves lambda, the longitude difference on that sphere, starting from the real
  // difference L. The limit of 200 rounds ends the cases that never settle.
  for (int i = 0; i < 200; ++i) {
    const double sinL = std::sin(lambda), cosL = std::cos(lambda);
    sinSigma = std::hypot(cosU2 * sinL, cosU1 * sinU2 - sinU1 * cosU2 * cosL);
    // Coinciding points give a zero angle, and sinAlpha below would then divide zero by zero.
    if (sinSigma == 0) return 0;
    cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosL;
    sigma = std::atan2(sinSigma, cosSigma);
    const double sinAlpha = cosU1 * cosU2 * sinL / sinSigma;
    cos2Alpha = 1 - sinAlpha * sinAlpha;
    // On a line along the equator sinAlpha is 1 and cos2Alpha is 0, so the division is skipped and
    // the term counts as 0.
    cos2SigmaM = cos2Alpha != 0 ? cosSigma - 2 * sinU1 * sinU2 / cos2Alpha : 0;
    const double C = F / 16 * cos2Alpha * (4 + F * (4 - 3 * cos2Alpha));
    const double prev = lambda;
    lambda = L + (1 - C) * F * sinAlpha * (sigma + C * sinSigma * (cos2SigmaM + C * cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM)));
    // A change under 1e-12 radians is far less than a millimetre on the ground, so the series
    // below can be evaluated with the current angles.
    if (std::abs(lambda - prev) < 1e-12) {
      const double u2 = cos2Alpha * (A * A - B * B) / (B * B);
      const double Ak = 1 + u2 / 16384 * (4096 + u2 * (-768 + u2 * (320 - 175 * u2)));
      const double Bk = u2 / 1024 * (256 + u2 * (-128 + u2 * (74 - 47 * u2)));
      const double dSigma = Bk * sinSigma * (cos2SigmaM + Bk / 4 * (cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM) -
                                                                  Bk / 6 * cos2SigmaM * (-3 + 4 * sinSigma * sinSigma) *
                                                                      (-3 + 4 * cos2SigmaM * cos2SigmaM)));
      return B * Ak * (sigma - dSigma);
    }
  }
  // sigma is the angle from the last round, in radians, so multiplying by the mean Earth radius
  // gives metres.
  return 6371008.8 * sigma;
}


}  // namespace

// Space to leave under the map buttons so that they clear the bottom panel. Each row counts 40 px
// and the panel's padding 18 (8 above, 10 below); then come the panel's 10 px margin, the 48 px
// badge strip and a 12 px gap. Two pets give 80 + 18 + 70 = 168, no pets give 70. Changing the row
// height, the padding or the strip means changing this sum too.
double kittenMapFabBottomInset(std::size_t petCount) {
  return (petCount > 0 ? 40.0 * static_cast<double>(petCount) + 18 : 0) + 10 + 48 + 12;
}

// One pet's row: the focusable title and zone lines, the tracker pill and the live switch.
struct KittenTrackingScreen::Row {
  // Handlers look the pet up in the current state by this id, instead of keeping a pointer into a
  // pets list that may change.
  std::string petId;
  Gtk::Box box{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Button tap;
  Gtk::Box lines{Gtk::ORIENTATION_VERTICAL, 0};
  KittenTrackingPetTitleRow title;
  KittenPetZoneActivityLine line;
  Gtk::Label pill;
  Gtk::Switch live;
  // True while code, not the user, sets the switch; the switch's handler returns at once then.
  bool syncing = false;
};

// Builds the widgets, then subscribes to the providers, places the camera and fills the rows.
// Tracker requests wait for start(), which runs once the page has been mapped.
KittenTrackingScreen::KittenTrackingScreen()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()), tiles_(std::make_shared<MapTileStore>()) {
  set_name("KittenTrackingScreen");
  ensureStyles();
  liveScreens().insert(this);

  // The app bar: back, the title, the four destinations.
  appBar_.get_style_context()->add_class("kitten-map-appbar");
  auto bar = [&](Gtk::Button& b, const char* iconName, const std::string& tip) {
    b.set_image(*icon(iconName, 20));
    b.set_tooltip_text(tip);
    b.set_relief(Gtk::RELIEF_NONE);
  };
  bar(back_, "go-previous-symbolic", t(KittenMapText::back));
  bar(history_, "document-open-recent-symbolic", t(KittenMapText::history));
  bar(house_, "go-home-symbolic", t(KittenMapText::houseZone));
  bar(labels_, "bookmark-new-symbolic", t(KittenMapText::yardLabelZones));
  bar(zones_, "view-app-grid-symbolic", t(KittenMapText::geofences));
  title_.set_text(t(KittenMapText::title));
  title_.get_style_context()->add_class("kitten-map-title");
  title_.set_xalign(0);
  appBar_.pack_start(back_, Gtk::PACK_SHRINK);
  appBar_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  for (auto* b : {&history_, &house_, &labels_, &zones_}) appBar_.pack_start(*b, Gtk::PACK_SHRINK);
  back_.signal_clicked().connect([this] { leave(); });
  // The push is detached, so it isn't tied to this page's own tasks.
  auto open = [](const char* type) { pushAppPage(appNavigator(), AppPage{type, ""}).detach(); };
  history_.signal_clicked().connect([open] { open("KittenHistoryScreen"); });
  house_.signal_clicked().connect([open] { open("KittenHouseGeofenceScreen"); });
  labels_.signal_clicked().connect([open] { open("KittenLabelZonesScreen"); });
  zones_.signal_clicked().connect([open] { open("KittenGeofencesScreen"); });
  pack_start(appBar_, Gtk::PACK_SHRINK);

  banner_.get_style_context()->add_class("kitten-map-banner");
  banner_.set_xalign(0);
  banner_.set_ellipsize(Pango::ELLIPSIZE_END);
  // Keeps the show_all() at the end of the constructor from revealing the banner; refreshView
  // decides when it appears. The covered area, the two badges and the row pills use the same
  // setting.
  banner_.set_no_show_all(true);
  pack_start(banner_, Gtk::PACK_SHRINK);

  // The map area: the map (or a plain area while covered) with its badges, panel and buttons.
  map_ = std::make_unique<MapView>(tiles_);
  map_->setZoomLimits(15, 23);
  map_->setBackground(0xFFE0E0E0);
  map_->setOverlay([this](const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v) { paintOverlay(cr, v); });
  applyStyle();
  applyKittenGardenOverlay(*map_);
  inactive_.get_style_context()->add_class("kitten-map-inactive");
  inactive_.set_hexpand(true);
  inactive_.set_vexpand(true);
  auto* stack = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  stack->pack_start(*map_, Gtk::PACK_EXPAND_WIDGET);
  stack->pack_start(inactive_, Gtk::PACK_EXPAND_WIDGET);
  inactive_.set_no_show_all(true);
  area_.add(*stack);

  waiting_.set_text(t(KittenMapText::waitingForGps));
  waiting_.get_style_context()->add_class("kitten-map-waiting");
  waiting_.set_halign(Gtk::ALIGN_CENTER);
  waiting_.set_valign(Gtk::ALIGN_START);
  waiting_.set_margin_top(12);
  waiting_.set_no_show_all(true);
  area_.add_overlay(waiting_);
  // Lets pointer events through the badge, so the map under it can still be dragged.
  area_.set_overlay_pass_through(waiting_, true);

  frequentBadge_.set_markup("\u26A1 " + escape(t(KittenMapText::updatingFrequently)));
  frequentBadge_.get_style_context()->add_class("kitten-map-frequent");
  frequentBadge_.set_halign(Gtk::ALIGN_CENTER);
  frequentBadge_.set_valign(Gtk::ALIGN_CENTER);
  auto* strip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  // The strip keeps its 48 px whether the badge is shown or not, so the panel doesn't jump when
  // frequent refresh is switched. The same 48 is part of kittenMapFabBottomInset.
  strip->set_size_request(-1, 48);
  strip->set_center_widget(frequentBadge_);
  frequentBadge_.set_no_show_all(true);
  auto* shell = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  shell->get_style_context()->add_class("kitten-map-panel");
  shell->pack_start(rows_, Gtk::PACK_SHRINK);
  panel_.pack_start(*strip, Gtk::PACK_SHRINK);
  panel_.pack_start(*shell, Gtk::PACK_SHRINK);
  panel_.set_valign(Gtk::ALIGN_END);
  panel_.set_margin_start(10);
  panel_.set_margin_end(10);
  panel_.set_margin_bottom(10);
  area_.add_overlay(panel_);

  // Dresses and packs one round button; the order of the calls below is the order of the column
  // and also that of mapButtons().
  auto fab = [&](Gtk::Button& b, const char* iconName, std::function<void()> press) {
    b.set_image(*icon(iconName, 20));
    b.get_style_context()->add_class("kitten-map-fab");
    b.signal_clicked().connect(std::move(press));
    fabs_.pack_start(b, Gtk::PACK_SHRINK);
  };
  // The lambdas capture this reference by reference, which binds them to the container itself and
  // not to the local name, so they don't depend on the constructor's scope.
  auto& container = scope_.container();
  fab(fabZones_, "view-app-grid-symbolic",
      [&container] { platform::state::notifierOf(container, showGeofencesOnMapProvider).toggle(); });
  fab(fabLabels_, "bookmark-new-symbolic",
      [&container] { platform::state::notifierOf(container, showLabelZonesOnMapProvider).toggle(); });
  fab(fabFrequent_, "media-seek-forward-symbolic", [this] { toggleFrequent(); });
  fab(fabKittens_, "emoji-nature-symbolic", [this] { centerOnKittens(); });
  fab(fabHome_, "go-home-symbolic", [this] { centerOnHome(); });
  fab(fabMe_, "find-location-symbolic", [this] { centerOnMe(); });
  fab(fabStyle_, "image-x-generic-symbolic", [this] { toggleStyle(); });
  fabs_.set_halign(Gtk::ALIGN_END);
  fabs_.set_valign(Gtk::ALIGN_END);
  fabs_.set_margin_end(12);
  area_.add_overlay(fabs_);
  pack_start(area_, Gtk::PACK_EXPAND_WIDGET);

  // A press on the zone or label button only flips its provider; the button's look and the map
  // follow from these listeners, so a change made elsewhere shows here as well.
  scope_.listen(kittenTrackingProvider,
                [this](const KittenTrackingState* before, const KittenTrackingState& now) { onTrackingChanged(before, now); });
  scope_.listen(showGeofencesOnMapProvider, [this](const auto*, const auto&) { refreshView(); });
  scope_.listen(showLabelZonesOnMapProvider, [this](const auto*, const auto&) { refreshView(); });
  scope_.listen(kittenDailyWalkProvider, [this](const auto*, const auto&) { map_->queue_draw(); });

  // The camera starts on the first pet, else on the default centre, at zoom 18.
  const auto& s = scope_.read(kittenTrackingProvider);
  // Takes the first pet in list order that has coordinates to display. The loop runs on, but later
  // pets don't replace it.
  std::optional<MapLatLng> first;
  for (const auto& p : s.pets)
    if (auto c = kittenMapDisplayCoords(p, s.mapPositionPrefs(), nowStamp()); c && !first) first = c;
  map_->moveTo(first.value_or(kittenMapDefaultCenter()), 18);

  rebuildRows();
  refreshView();
  show_all();
  // The map signal can come more than once in a widget's life; started_ lets the start step be
  // queued a single time.
  signal_map().connect([this] {
    if (started_) return;
    started_ = true;
    // After the first frame: the start step.
    Glib::signal_idle().connect_once([this, life = lifetime_.token()] {
      if (!life.expired()) start();
    });
  });
  // Captures the page directly, so the destructor has to remove the callback.
  tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) { return onFrame(); });
}

// Ends what could still call into the page: the own-position watch, the route subscription, the
// frame callback and the timers. The photo surfaces are raw cairo references held in the map, so
// they are released by hand.
KittenTrackingScreen::~KittenTrackingScreen() {
  liveScreens().erase(this);
  ownFixes_.cancel();
  if (routeSubscription_) appRouteObserver().unsubscribe(routeSubscription_);
  if (tick_) remove_tick_callback(tick_);
  refreshTimer_.cancel();
  gpsPolling_.cancel();
  for (auto& [id, timer] : waitTimeouts_) timer.cancel();
  for (auto& [id, s] : photoSurfaces_) cairo_surface_destroy(s);
}

// Reacts to "resumed" alone and passes it to every existing page; onResumed itself skips pages
// that are covered. It walks a copy of the set, so a page that registers meanwhile doesn't disturb
// the loop.
void KittenTrackingScreen::notifyLifecycle(const std::string& state) {
  if (state != "resumed") return;
  for (auto* s : std::vector<KittenTrackingScreen*>(liveScreens().begin(), liveScreens().end())) s->onResumed();
}

// Runs once after the first mapping. It finds the route that holds this page to learn when the
// page gets covered, then opens the tracker and starts the first loads.
void KittenTrackingScreen::start() {
  for (const auto& route : appNavigator().routes()) {
    if (route->widget != this) continue;
    // Covering and uncovering go through pause and resume, which also redraw. The second callback
    // uses pauseSilently, which stops the work without touching widgets.
    routeSubscription_ = appRouteObserver().subscribe(
        route.get(), [this](bool covered) { onRouteCovered(covered); }, [this] { pauseSilently(); });
    break;
  }
  // From here on the tracker may be called. Methods that can run earlier, such as updateWatchTier
  // and the switch handler, check this flag first.
  notifierRead_ = true;
  tracker().setWatchTier("map");
  tasks_.spawn([this]() -> platform::Task<void> { co_await platform::guarded(lifetime_, tracker().loadGeofences()); });
  tasks_.spawn([this]() { return watchOwnPosition(); });
  // The tier is set again after the refresh because only then are the live flags known that decide
  // between "map" and "live".
  tasks_.spawn([this]() -> platform::Task<void> {
    co_await platform::guarded(lifetime_, tracker().refreshPets());
    updateWatchTier();
  });
  refreshKittenDailyWalk(scope_.container()).detach();
  startMapRefreshTimer();
  // Pets already known fit the camera now (later arrivals fit it from the change handler).
  const auto& s = scope_.read(kittenTrackingProvider);
  if (std::any_of(s.pets.begin(), s.pets.end(), finiteCoords)) {
    // Records that the first fit is done, and whether zones were part of it. If they weren't,
    // onTrackingChanged may fit once more when zones arrive.
    firstFit_ = true;
    zoneFit_ = !s.geofences.empty();
    centerOnKittens();
  }
  loadPhotos();
}

platform::Task<void> KittenTrackingScreen::watchOwnPosition() {
  // Without a location service or permission the map simply has no blue dot.
  try {
    auto source = scope_.container().read(deviceLocationSourceProvider);
    if (!source) co_return;
    // Used for the first fix and for the later ones. A fix without finite coordinates is ignored
    // and the previous position stays; an accuracy of zero, below zero or not finite is stored as
    // no accuracy at all.
    auto apply = [this](const PositionFix& f) {
      if (!isFiniteMapCoord(f.lat, f.lng)) return;
      ownPosition_ = MapLatLng{f.lat, f.lng};
      ownAccuracy_ = std::isfinite(f.accuracy) && f.accuracy > 0 ? std::optional(f.accuracy) : std::nullopt;
      map_->queue_draw();
    };
    auto fix = co_await platform::guarded(lifetime_, source->currentFix());
    apply(fix);
    // The continuous watch starts only after the first fix has come; the handle is kept so the
    // destructor can cancel it.
    ownFixes_ = source->watch(apply);
  } catch (const platform::OwnerGone&) {
    // The page is gone, so this must not be treated as a missing position: rethrowing ends the
    // task without touching members.
    throw;
  } catch (const std::exception& e) {
    g_debug("KittenTrackingScreen: no own position: %s", e.what());
  }
}

KittenTrackingNotifier& KittenTrackingScreen::tracker() {
  // Read each time: the session's notifier goes at sign-out, while this page may still stand.
  return platform::state::notifierOf(scope_.container(), kittenTrackingProvider);
}

void KittenTrackingScreen::onRouteCovered(bool covered) {
  if (covered) pause();
  else resume();
}

// Tells the tracker how closely to watch. The tier is "live" when frequent refresh is on or a pet
// is live, else "map"; with frequent refresh on and no live pet it is "live" with an empty list.
// The list holds tracker ids, unlike the waits, trails and rows, which are keyed by pet id.
void KittenTrackingScreen::updateWatchTier() {
  if (!notifierRead_) return;
  std::vector<std::string> live;
  for (const auto& p : scope_.read(kittenTrackingProvider).pets)
    if (p.liveActive) live.push_back(p.trackerId);
  std::string tier = frequent_ || !live.empty() ? "live" : "map";
  tracker().setWatchTier(std::move(tier), std::move(live));
}

// Replaces the running timer, so a full new period begins with each call: 3 s when live or
// frequent, 14 s when calm. A refreshPeriod_ of zero means that no timer runs, as while the page
// is covered.
void KittenTrackingScreen::startMapRefreshTimer() {
  refreshTimer_.cancel();
  refreshPeriod_ = std::chrono::milliseconds(0);
  if (!active_) return;
  const auto& pets = scope_.read(kittenTrackingProvider).pets;
  const bool live = frequent_ || std::any_of(pets.begin(), pets.end(), [](const TractivePet& p) { return p.liveActive; });
  refreshPeriod_ = live ? kLivePeriod : kCalmPeriod;
  refreshTimer_ = platform::Timer::periodic(refreshPeriod_, [this] {
    // Checks again at each tick, because the timer can already run before start() has opened the
    // tracker.
    if (active_ && notifierRead_) tasks_.spawn(tracker().refreshPets());
  });
}

// Stops timers and polling and puts the tracker on "idle", without updating widgets. A second call
// does nothing.
void KittenTrackingScreen::pauseSilently() {
  if (!active_) return;
  active_ = false;
  refreshTimer_.cancel();
  refreshPeriod_ = std::chrono::milliseconds(0);
  gpsPolling_.cancel();
  for (auto& [id, timer] : waitTimeouts_) timer.cancel();
  // Only the timers go. waitStarts_ and waitBaselines_ stay, and resume() builds new timers from
  // them.
  waitTimeouts_.clear();
  if (notifierRead_) tracker().setWatchTier("idle");
}

void KittenTrackingScreen::pause() {
  pauseSilently();
  refreshView();
}

// Undoes pauseSilently. The tier leaves "idle" first and is then refined by the live flags; after
// that the refresh timer and the pending waits start again.
void KittenTrackingScreen::resume() {
  if (active_) return;
  active_ = true;
  if (notifierRead_) {
    tracker().setWatchTier("map");
    updateWatchTier();
  }
  startMapRefreshTimer();
  // A wait that was pending while covered keeps its limit: what is left of its 90 s.
  for (const auto& [id, started] : waitStarts_) armLiveGpsTimeout(id, started);
  if (!waitStarts_.empty()) startLiveGpsPolling();
  refreshView();
}

// Stops the work at once but pops on the next idle turn, so the page isn't taken down inside its
// own button's click handler. The idle call holds the token only and never touches the page.
void KittenTrackingScreen::leave() {
  pauseSilently();
  Glib::signal_idle().connect_once([life = lifetime_.token()] {
    if (life.expired()) return;
    auto& nav = appNavigator();
    if (nav.canPop()) popAppRoute(nav);
    else popToHome(nav);
  });
}

// Fetches at once after the app comes back instead of waiting up to 14 s for the next tick. A
// covered page does nothing here, because resume() starts its work again.
void KittenTrackingScreen::onResumed() {
  if (!active_ || !notifierRead_) return;
  tasks_.spawn([this]() -> platform::Task<void> {
    co_await platform::guarded(lifetime_, tracker().refreshPets());
    updateWatchTier();
  });
}

// The central reaction to new tracker data. before is null when there is no earlier state, which
// then counts as no live pets, no zones and no positions. While the page is covered the change is
// ignored.
void KittenTrackingScreen::onTrackingChanged(const KittenTrackingState* before, const KittenTrackingState& now) {
  if (!active_) return;
  syncLiveTrails(now.pets);
  checkLiveGpsUpdates(now.pets);
  auto liveIds = [](const std::vector<TractivePet>& pets) {
    std::set<std::string> ids;
    for (const auto& p : pets)
      if (p.liveActive) ids.insert(p.id);
    return ids;
  };
  const auto was = before ? liveIds(before->pets) : std::set<std::string>{};
  // Compares sets of ids, so a new order of the pets changes nothing. Restarting on every update
  // would keep pushing the next refresh back.
  if (was != liveIds(now.pets)) {
    updateWatchTier();
    startMapRefreshTimer();
  }
  rebuildRows();
  refreshView();
  loadPhotos();
  // The camera fits itself when positioned pets first come, and once more when zones follow.
  const bool positioned = std::any_of(now.pets.begin(), now.pets.end(), finiteCoords);
  if (!positioned) return;
  const bool zonesNow = !now.geofences.empty();
  const bool zonesJustCame = zonesNow && (!before || before->geofences.empty());
  const bool hadPositioned = before && std::any_of(before->pets.begin(), before->pets.end(), finiteCoords);
  // Stops here if the camera was fitted before and nothing new calls for a fit. Example: pets
  // arrive without zones, so the first fit happens and zoneFit_ stays false; zones arrive, so it
  // fits again and zoneFit_ turns true; later zone changes leave the camera where the user put it.
  // If positions vanish and return, hadPositioned is false and the camera fits anew.
  if (firstFit_ && hadPositioned && !(zonesJustCame && !zoneFit_)) return;
  firstFit_ = true;
  if (zonesNow) zoneFit_ = true;
  // Fits on the next idle turn and checks active_ again, since the page may have been covered in
  // between.
  Glib::signal_idle().connect_once([this, life = lifetime_.token()] {
    if (!life.expired() && active_) centerOnKittens();
  });
}

// A fix exactly 10 minutes old still counts. Without coordinates or a time the answer is no.
bool KittenTrackingScreen::hasRecentGpsFix(const TractivePet& pet) const {
  if (!finiteCoords(pet) || !pet.lastUpdateAt) return false;
  return nowStamp() - *pet.lastUpdateAt <= kRecentFix;
}

// Tells whether a fix has come since the wait began; without a wait for this pet the answer is no.
// If the pet had an update time at the start, a later one is needed, so the old fix can't end the
// wait. Without such a baseline the time is compared with the start, less 2 s of tolerance: for a
// wait begun at 12:00:10, a fix of 12:00:09 counts and one of 12:00:08 doesn't.
bool KittenTrackingScreen::hasFreshLiveGps(const TractivePet& pet) const {
  const auto start = waitStarts_.find(pet.id);
  if (!finiteCoords(pet) || start == waitStarts_.end() || !pet.lastUpdateAt) return false;
  const auto base = waitBaselines_.find(pet.id);
  if (base != waitBaselines_.end() && base->second) return *pet.lastUpdateAt > *base->second;
  return *pet.lastUpdateAt > start->second - std::chrono::seconds(2);
}

// Starts no wait when the pet has a fix from the last 10 minutes, since there is already a usable
// position to show. Otherwise it notes the start and the last known update time, which
// hasFreshLiveGps compares against.
void KittenTrackingScreen::beginLiveGpsWait(const TractivePet& pet) {
  if (hasRecentGpsFix(pet)) return;
  waitStarts_[pet.id] = nowStamp();
  waitBaselines_[pet.id] = pet.lastUpdateAt;
  armLiveGpsTimeout(pet.id, waitStarts_[pet.id]);
  startLiveGpsPolling();
}

void KittenTrackingScreen::armLiveGpsTimeout(const std::string& petId, std::chrono::system_clock::time_point started) {
  // Counts from the start of the wait, not from now. A wait begun 40 s ago gets 50 s more; one
  // begun 100 s ago comes out at minus 10 s and is raised to 0.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(started + kGpsWait - platform::clock().wallNow());
  waitTimeouts_[petId].cancel();
  waitTimeouts_[petId] = platform::Timer::once(std::max(left, std::chrono::milliseconds(0)), [this, id = petId] {
    // The wait may have ended before the timer fires, and then there is nothing to report.
    if (waitStarts_.count(id)) onLiveGpsTimedOut(id);
  });
}

// One poll timer serves all waiting pets, so a second wait joins the running one. The timer
// cancels itself at the first tick that finds no wait left.
void KittenTrackingScreen::startLiveGpsPolling() {
  if (gpsPolling_.isActive()) return;
  gpsPolling_ = platform::Timer::periodic(kGpsPoll, [this] {
    if (!waitStarts_.empty() && notifierRead_) tasks_.spawn(tracker().refreshPets());
    else gpsPolling_.cancel();
  });
}

void KittenTrackingScreen::clearLiveGpsWait(const std::string& petId) {
  waitStarts_.erase(petId);
  waitBaselines_.erase(petId);
  if (auto it = waitTimeouts_.find(petId); it != waitTimeouts_.end()) {
    it->second.cancel();
    waitTimeouts_.erase(it);
  }
}

void KittenTrackingScreen::checkLiveGpsUpdates(const std::vector<TractivePet>& pets) {
  for (const auto& p : pets) {
    // Skips a live pet that has no wait or no fresh fix yet. What remains are pets that aren't
    // live, whose wait has lost its purpose, and pets whose fresh fix has arrived.
    if (p.liveActive && !(waitStarts_.count(p.id) && hasFreshLiveGps(p))) continue;
    clearLiveGpsWait(p.id);
  }
  if (waitStarts_.empty()) gpsPolling_.cancel();
}

void KittenTrackingScreen::onLiveGpsTimedOut(const std::string& petId) {
  // Cleared first, so that refreshView below already hides the waiting badge if no other pet is
  // waiting.
  clearLiveGpsWait(petId);
  const auto& pets = scope_.read(kittenTrackingProvider).pets;
  const auto it = std::find_if(pets.begin(), pets.end(), [&](const TractivePet& p) { return p.id == petId; });
  // A fix may be recent enough without having counted as fresh, and then no message appears. A pet
  // that has left the list is reported like one without a fix.
  if (it == pets.end() || !hasRecentGpsFix(*it)) AppToast::show(this, t(KittenMapText::noGps), AppToastKind::error);
  refreshView();
}

// Takes the pet by value: the caller's copy sits in the tracker's state, which can change while
// this coroutine is suspended.
platform::Task<void> KittenTrackingScreen::togglePetLive(TractivePet pet, bool enabled) {
  if (!notifierRead_) co_return;
  if (enabled) {
    // The wait begins before the request, so the badge appears at the press and not only after the
    // answer.
    if (!pet.liveActive) beginLiveGpsWait(pet);
    refreshView();
  } else {
    clearLiveGpsWait(pet.id);
  }
  // Suspends here. If the page is destroyed meanwhile, guarded ends the coroutine, so the code
  // below can use the members.
  const bool ok = co_await platform::guarded(lifetime_, tracker().setPetLive(pet.id, enabled));
  if (!ok) {
    if (enabled) clearLiveGpsWait(pet.id);
    // The switch went back with the pet; the user learns why it did.
    AppToast::show(this, t(enabled ? KittenMapText::liveFailedOn : KittenMapText::liveFailedOff), AppToastKind::error);
  }
  updateWatchTier();
  // Sets the switch from the pet's actual state, which moves it back after a failed request.
  rebuildRows();
  refreshView();
}

// Keeps a trail only while its pet is live: switching live off drops it, and the next live session
// starts empty.
void KittenTrackingScreen::syncLiveTrails(const std::vector<TractivePet>& pets) {
  std::set<std::string> live;
  for (const auto& p : pets)
    if (p.liveActive) live.insert(p.id);
  std::erase_if(trails_, [&](const auto& kv) { return !live.count(kv.first); });
  for (const auto& p : pets) {
    if (!p.liveActive || !finiteCoords(p)) continue;
    auto& trail = trails_[p.id];
    const MapLatLng at{*p.lat, *p.lng};
    // Rounds to whole metres and needs more than 2, so 2.4 m adds nothing and 2.6 m adds a point.
    // This keeps the jitter of a resting pet out of the trail; the distance is taken from the last
    // stored point, so slow movement still adds up.
    if (trail.empty() || std::lround(vincentyMeters(trail.back(), at)) > 2) trail.push_back(at);
    // At most one point is added per pass, so removing the oldest keeps the trail at 600.
    if (trail.size() > kMaxTrailPoints) trail.erase(trail.begin());
  }
}

// Fits the pets' display positions, together with the zones, into the current size of the map.
// With no position to show it falls back to the home view.
void KittenTrackingScreen::centerOnKittens() {
  const auto& s = scope_.read(kittenTrackingProvider);
  std::vector<MapLatLng> points;
  const auto now = nowStamp();
  for (const auto& p : s.pets)
    if (auto c = kittenMapDisplayCoords(p, s.mapPositionPrefs(), now)) points.push_back(*c);
  if (points.empty()) {
    centerOnHome();
    return;
  }
  const auto v = map_->viewport();
  const auto target = kittenMapTrackingView(s.geofences, points, v.width, v.height);
  map_->moveTo(target.center, target.zoom);
}

void KittenTrackingScreen::centerOnHome() {
  const auto v = map_->viewport();
  const auto target = kittenMapHomeView(scope_.read(kittenTrackingProvider).geofences, v.width, v.height);
  map_->moveTo(target.center, target.zoom);
}

void KittenTrackingScreen::centerOnMe() {
  // Without a known own position the button says so rather than doing nothing.
  if (!ownPosition_) {
    AppToast::show(this, t(KittenMapText::noOwnPosition), AppToastKind::info);
    return;
  }
  // Keeps a zoom already between 17 and 20 and otherwise moves to the nearer limit: 15 becomes 17,
  // 22 becomes 20.
  map_->moveTo(*ownPosition_, std::clamp(map_->zoom(), 17.0, 20.0));
}

// Marks the row and redraws the map; the camera stays where it is.
void KittenTrackingScreen::focusPet(const std::string& petId) {
  focused_ = petId;
  for (auto& r : rowList_) {
    auto ctx = r->tap.get_style_context();
    if (r->petId == petId) ctx->add_class("focused");
    else ctx->remove_class("focused");
  }
  map_->queue_draw();
}

void KittenTrackingScreen::toggleStyle() {
  style_ = toggledKittenMapStyle(style_);
  applyStyle();
  refreshButtons();
}

// The badge, the watch tier and the refresh period all depend on frequent_, so all three are
// brought up to date after the flip.
void KittenTrackingScreen::toggleFrequent() {
  frequent_ = !frequent_;
  refreshView();
  updateWatchTier();
  startMapRefreshTimer();
}

void KittenTrackingScreen::applyStyle() { applyKittenMapStyle(*map_, style_); }

// Works in two steps: it builds new row widgets only when the pets' ids or their order changed,
// then writes the current data into the rows. With the ids unchanged the widgets stay, so an
// ordinary refresh doesn't replace a switch the user is pressing.
void KittenTrackingScreen::rebuildRows() {
  const auto& s = scope_.read(kittenTrackingProvider);
  std::vector<std::string> ids;
  for (const auto& p : s.pets) ids.push_back(p.id);
  std::vector<std::string> have;
  for (const auto& r : rowList_) have.push_back(r->petId);
  if (ids != have) {
    // The boxes leave the container before clear() destroys the Row objects they are members of.
    for (auto& r : rowList_) rows_.remove(r->box);
    rowList_.clear();
    for (const auto& p : s.pets) {
      auto row = std::make_unique<Row>();
      row->petId = p.id;
      row->tap.get_style_context()->add_class("kitten-map-row");
      row->tap.set_relief(Gtk::RELIEF_NONE);
      row->tap.add(row->lines);
      row->lines.set_valign(Gtk::ALIGN_CENTER);
      row->lines.pack_start(row->title, Gtk::PACK_SHRINK);
      row->lines.pack_start(row->line, Gtk::PACK_SHRINK);
      row->pill.get_style_context()->add_class("kitten-map-pill");
      row->pill.set_valign(Gtk::ALIGN_CENTER);
      row->pill.set_margin_end(6);
      row->pill.set_no_show_all(true);
      row->live.set_valign(Gtk::ALIGN_CENTER);
      row->box.set_size_request(-1, 40);
      row->box.pack_start(row->tap, Gtk::PACK_EXPAND_WIDGET);
      row->box.pack_start(row->pill, Gtk::PACK_SHRINK);
      row->box.pack_start(row->live, Gtk::PACK_SHRINK);
      row->tap.signal_clicked().connect([this, id = p.id] { focusPet(id); });
      // The handler belongs to a switch inside this same Row, so it can't outlive the pointer.
      // Moving the unique_ptr into rowList_ doesn't change the Row's address.
      Row* raw = row.get();
      row->live.property_active().signal_changed().connect([this, raw] {
        if (raw->syncing) return;
        const auto& pets = scope_.read(kittenTrackingProvider).pets;
        const auto it = std::find_if(pets.begin(), pets.end(), [&](const TractivePet& q) { return q.id == raw->petId; });
        if (it != pets.end()) tasks_.spawn(togglePetLive(*it, raw->live.get_active()));
      });
      rows_.pack_start(row->box, Gtk::PACK_SHRINK);
      row->box.show_all();
      rowList_.push_back(std::move(row));
    }
  }
  const bool hu = hungarian();
  const auto now = nowStamp();
  const auto prefs = s.mapPositionPrefs();
  // Pairs rows and pets by index, which holds because the step above made both follow the same
  // order of ids.
  for (std::size_t i = 0; i < rowList_.size() && i < s.pets.size(); ++i) {
    Row& r = *rowList_[i];
    const TractivePet& p = s.pets[i];
    r.title.setPet(p);
    const auto zone = kittenPetZoneUi(hu, p, s.geofences, kRowMuted, prefs, now);
    r.line.set(p, {.zone = zone.label,
                   .activity = kittenActivityLabel(hu, p.activityState),
                   .zoneColour = zone.colour,
                   .restColour = kRowMuted,
                   .zoneEmphasis = zone.outside || zone.safeOrLabel,
                   .fontPx = 11});
    const auto status = kittenTrackerStatusForPet(p);
    // An unknown status, like none at all, hides the pill; it also has no entry in kClasses below.
    if (status && *status != KittenTrackerStatus::unknown) {
      const auto look = kittenTrackerStatusLook(hu, *status);
      // One class per status gives the pill its colours (the look's own, in the style sheet).
      static constexpr const char* kClasses[] = {"online", "inaccurate", "initializing", "offline"};
      auto ctx = r.pill.get_style_context();
      for (const char* c : kClasses) ctx->remove_class(c);
      // The status value is the index, so the order of kClasses has to follow the enum's
      // numbering. The old classes are removed first, else a pill going from online to offline
      // would carry both.
      ctx->add_class(kClasses[static_cast<int>(*status)]);
      r.pill.set_text(look.text);
      r.pill.show();
    } else {
      r.pill.hide();
    }
    // Setting the switch emits the same signal as a press. Without the flag each refresh that
    // changes it would send a live request back to the tracker.
    r.syncing = true;
    r.live.set_active(p.liveActive);
    r.live.set_state(p.liveActive);
    r.syncing = false;
    // Locks the switch while a request for this pet is under way, so it can't be pressed again
    // before the answer.
    r.live.set_sensitive(std::find(s.liveToggleBusyPetIds.begin(), s.liveToggleBusyPetIds.end(), p.id) ==
                         s.liveToggleBusyPetIds.end());
  }
  panel_.set_visible(true);
}

void KittenTrackingScreen::refreshButtons() {
  const bool zonesShown = scope_.read(showGeofencesOnMapProvider), labelsShown = scope_.read(showLabelZonesOnMapProvider);
  // The tooltip tells what a press will do, while the "active" class shows what is on now. With
  // zones visible the button is highlighted and offers to hide them.
  auto set = [](Gtk::Button& b, const std::string& label, bool active) {
    b.set_tooltip_text(label);
    if (active) b.get_style_context()->add_class("active");
    else b.get_style_context()->remove_class("active");
  };
  set(fabZones_, t(zonesShown ? KittenMapText::hideGeofences : KittenMapText::showGeofences), zonesShown);
  set(fabLabels_, t(labelsShown ? KittenMapText::hideYardLabels : KittenMapText::showYardLabels), labelsShown);
  set(fabFrequent_, t(KittenMapText::frequentRefresh), frequent_);
  set(fabKittens_, t(KittenMapText::zoomToKittens), false);
  set(fabHome_, t(KittenMapText::zoomHome), false);
  set(fabMe_, t(KittenMapText::centerOnMe), false);
  const bool sat = style_ == KittenMapStyle::satellite;
  set(fabStyle_, t(sat ? KittenMapText::mapStyle : KittenMapText::satelliteStyle), false);
  // Swaps the icon inside the existing image, which keeps its 20 px size. As with the tooltip, the
  // icon stands for the style a press leads to.
  if (auto* image = dynamic_cast<Gtk::Image*>(fabStyle_.get_image()))
    image->set_from_icon_name(sat ? "view-grid-symbolic" : "image-x-generic-symbolic", Gtk::ICON_SIZE_BUTTON);
}

// Brings everything outside the rows in line with the current state: banner, covered area, badges,
// button position and looks. It sends nothing to the tracker, so it can be called after any
// change.
void KittenTrackingScreen::refreshView() {
  const auto& s = scope_.read(kittenTrackingProvider);
  // The banner speaks for the first live pet in the list, even when several are live.
  const TractivePet* live = nullptr;
  for (const auto& p : s.pets)
    if (p.liveActive && !live) live = &p;
  if (live) {
    banner_.set_text(live->liveRequestedByName && !live->liveRequestedByName->empty()
                         ? t(KittenMapText::liveOnBy) + *live->liveRequestedByName
                         : t(KittenMapText::liveOn));
    banner_.show();
  } else {
    banner_.hide();
  }
  map_->set_visible(active_);
  inactive_.set_visible(!active_);
  const bool waiting = active_ && !waitStarts_.empty();
  const auto now = platform::clock().steadyNow();
  // The time is noted only when the badge first appears, so repeated refreshes during one wait
  // don't reset it. Once no wait is left it is cleared, and the next wait starts anew.
  if (waiting && !waitingShownAt_) {
    waitingShownAt_ = now;
    waiting_.set_opacity(1);
  }
  if (!waiting) waitingShownAt_.reset();
  waiting_.set_visible(waiting);
  // Shown at once and faded in; hidden by the frame that finishes fading it out.
  frequentFade_.setShown(frequent_, now);
  // Handles showing only. With frequent_ off the badge stays visible here while its fade runs out.
  if (frequent_ && !frequentBadge_.get_visible()) {
    frequentBadge_.set_opacity(frequentFade_.valueAt(now));
    frequentBadge_.show();
  }
  // Follows the number of pets, because each row makes the panel taller.
  fabs_.set_margin_bottom(static_cast<int>(kittenMapFabBottomInset(s.pets.size())));
  refreshButtons();
  map_->queue_draw();
}

std::vector<Gtk::Button*> KittenTrackingScreen::mapButtons() {
  return {&fabZones_, &fabLabels_, &fabFrequent_, &fabKittens_, &fabHome_, &fabMe_, &fabStyle_};
}

// Returns null when no row has this id. The pointer holds until rebuildRows replaces the rows, so
// it shouldn't be kept across changes of the pet list.
Gtk::Switch* KittenTrackingScreen::liveSwitchFor(const std::string& petId) {
  for (auto& r : rowList_)
    if (r->petId == petId) return &r->live;
  return nullptr;
}

Gtk::Widget* KittenTrackingScreen::rowFor(const std::string& petId) {
  for (auto& r : rowList_)
    if (r->petId == petId) return &r->tap;
  return nullptr;
}

std::vector<std::string> KittenTrackingScreen::rowTitles() const {
  std::vector<std::string> out;
  for (const auto& r : rowList_) out.push_back(r->title.text());
  return out;
}

std::vector<std::string> KittenTrackingScreen::statusPillTexts() const {
  std::vector<std::string> out;
  // A hidden pill gives an empty string instead of being left out, so the positions match those of
  // rowTitles().
  for (const auto& r : rowList_) out.push_back(r->pill.get_visible() ? r->pill.get_text() : "");
  return out;
}

// The label keeps its last text when hidden, so visibility decides whether there is a text to
// report.
std::string KittenTrackingScreen::bannerText() const { return banner_.get_visible() ? banner_.get_text() : ""; }

bool KittenTrackingScreen::waitingForGpsShown() const { return waiting_.get_visible(); }

}  // namespace vantrel
