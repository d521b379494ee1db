#pragma once
// The pet map (page type "KittenTrackingScreen", route "settings/kitten/tracking"): every tracked
// cat on satellite or street tiles with its zones, live trails and markers, today's walks, a
// panel with a row and a live switch per cat, and the map buttons. While it shows, the tracker
// is told the user watches the map ("map", or "live" while a cat is tracked live or frequent
// refresh is on) and the pets refresh every 14 s (3 s when live); a page over it, or leaving
// it, makes it "idle" and stops its timers. A cat switched to live without a fresh fix waits
// for one at most 90 s, a time spent covered included.
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/switch.h>

#include "application/core/pets/kitten_map_tiles.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/pets/map_projection.h"
#include "platform/async/guarded.h"
#include "platform/async/subscription.h"
#include "platform/async/timer.h"
#include "application/widgets/pets/kitten_map_badge_motion.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class MapView;
class MapTileStore;

class KittenTrackingScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "KittenTrackingScreen";
  KittenTrackingScreen();
  ~KittenTrackingScreen() override;
  // The application's lifecycle: only "resumed" matters here.
  static void notifyLifecycle(const std::string& state);

  // What tests read and press.
  MapView& mapView() { return *map_; }
  bool mapActive() const { return active_; }
  KittenMapStyle style() const { return style_; }
  bool frequentRefresh() const { return frequent_; }
  std::chrono::milliseconds refreshPeriod() const { return refreshPeriod_; }
  std::vector<Gtk::Button*> mapButtons();
  Gtk::Button& backButton() { return back_; }
  Gtk::Button& zonesButton() { return zones_; }
  Gtk::Button& historyButton() { return history_; }
  Gtk::Button& labelsButton() { return labels_; }
  Gtk::Switch* liveSwitchFor(const std::string& petId);
  Gtk::Widget* rowFor(const std::string& petId);
  std::vector<std::string> rowTitles() const;
  std::vector<std::string> statusPillTexts() const;
  std::string bannerText() const;
  bool waitingForGpsShown() const;
  // The two pills' opacities as the last frame set them, and whether the frequent one shows.
  double waitingBadgeOpacity() const { return waiting_.get_opacity(); }
  double frequentBadgeOpacity() const { return frequentBadge_.get_visible() ? frequentBadge_.get_opacity() : 0; }
  double liveCometProgress() const { return liveProgress_; }
  std::size_t gpsWaitTimeouts() const { return waitTimeouts_.size(); }
  std::optional<std::string> focusedPet() const { return focused_; }
  const std::map<std::string, std::vector<MapLatLng>>& liveTrails() const { return trails_; }
  int markerBuilds() const { return markerBuilds_; }

 private:
  struct Row;
  // One marker: a pet, or two pets split, at the first pet's display position.
  struct MarkerItem {
    std::vector<std::string> petIds;
    MapLatLng at;
  };
  void start();
  KittenTrackingNotifier& tracker();
  platform::Task<void> watchOwnPosition();
  void onRouteCovered(bool covered);
  void onTrackingChanged(const KittenTrackingState* before, const KittenTrackingState& now);
  void updateWatchTier();
  void startMapRefreshTimer();
  void pauseSilently();
  void pause();
  void resume();
  void leave();
  void onResumed();
  platform::Task<void> togglePetLive(TractivePet pet, bool enabled);
  bool hasRecentGpsFix(const TractivePet& pet) const;
  bool hasFreshLiveGps(const TractivePet& pet) const;
  void beginLiveGpsWait(const TractivePet& pet);
  void clearLiveGpsWait(const std::string& petId);
  void armLiveGpsTimeout(const std::string& petId, std::chrono::system_clock::time_point started);
  void startLiveGpsPolling();
  void checkLiveGpsUpdates(const std::vector<TractivePet>& pets);
  void onLiveGpsTimedOut(const std::string& petId);
  void syncLiveTrails(const std::vector<TractivePet>& pets);
  void centerOnKittens();
  void centerOnHome();
  void centerOnMe();
  void focusPet(const std::string& petId);
  void toggleStyle();
  void toggleFrequent();
  void applyStyle();
  void rebuildRows();
  void refreshView();
  void refreshButtons();
  void paintOverlay(const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v);
  const std::vector<MarkerItem>& markers();
  void loadPhotos();
  bool onFrame();

  platform::state::WatchScope scope_;
  std::shared_ptr<MapTileStore> tiles_;
  bool notifierRead_ = false;  // after the first frame, as the start step reads it
  bool active_ = true, frequent_ = false, firstFit_ = false, zoneFit_ = false, started_ = false;
  KittenMapStyle style_ = KittenMapStyle::satellite;
  std::optional<std::string> focused_;
  std::map<std::string, std::vector<MapLatLng>> trails_;
  std::map<std::string, std::chrono::system_clock::time_point> waitStarts_;
  std::map<std::string, std::optional<std::chrono::system_clock::time_point>> waitBaselines_;
  std::map<std::string, platform::Timer> waitTimeouts_;
  platform::Timer gpsPolling_, refreshTimer_;
  std::chrono::milliseconds refreshPeriod_{0};
  std::optional<std::size_t> markerKey_;
  std::vector<MarkerItem> markerCache_;
  int markerBuilds_ = 0;
  std::map<std::string, Glib::RefPtr<Gdk::Pixbuf>> photos_;
  std::map<std::string, cairo_surface_t*> photoSurfaces_;
  std::map<std::string, bool> photoAsked_;
  std::optional<MapLatLng> ownPosition_;
  std::optional<double> ownAccuracy_;
  std::uint64_t routeSubscription_ = 0;
  platform::Subscription ownFixes_;
  guint tick_ = 0;
  double liveProgress_ = 0;
  std::optional<KittenMotionTime> cometStart_, waitingShownAt_;
  KittenBadgeFade frequentFade_{kKittenFrequentFade};

  Gtk::Box appBar_{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Button back_, history_, house_, labels_, zones_;
  Gtk::Label title_, banner_;
  Gtk::Overlay area_;
  std::unique_ptr<MapView> map_;
  Gtk::Box inactive_;
  Gtk::Label waiting_, frequentBadge_;
  Gtk::Box panel_{Gtk::ORIENTATION_VERTICAL, 0}, rows_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box fabs_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Button fabZones_, fabLabels_, fabFrequent_, fabKittens_, fabHome_, fabMe_, fabStyle_;
  std::vector<std::unique_ptr<Row>> rowList_;
  platform::TaskScope tasks_;
  platform::Lifetime lifetime_;
};

// The map buttons' bottom edge above the panel: its rows, padding, margin, badge strip and gap.
double kittenMapFabBottomInset(std::size_t petCount);

}  // namespace vantrel
