#pragma once
// The tracked-pet state the chat and the home read: whether the server's tracker module is on and
// the user may use it, the tracking and map settings, the pets and the zones. Loaded from the
// server when first read (while signed in); the tracker's pushes replace the pets. The notifier
// also tells the server how closely the user is watching (the watch tier and its heartbeat).
#include <chrono>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/pets/kitten_zones.h"
#include "platform/async/single_flight.h"
#include "platform/async/subscription.h"
#include "platform/async/timer.h"
#include "platform/state/providers.h"

namespace vantrel {

class ApiClient;

struct KittenTrackingState {
  bool loaded = false;
  bool refreshing = false;  // a full refresh runs
  bool serverEnabled = false;
  bool hasAccess = false;
  bool trackingEnabled = true;
  bool homeCardEnabled = true;    // the home's pet card
  bool geofenceAlertsEnabled = true;
  bool geofenceAlertsLiveOnly = false;
  bool hideActivityCard = false;  // the home's statistics card
  bool mapUseRawGps = false;
  KittenMapHomeSnapMode mapHomeSnapMode = KittenMapHomeSnapMode::defaultSnap;
  std::optional<Timestamp> alertSnoozeUntil;  // zone alerts are quiet until then (not cached)
  std::vector<TractivePet> pets;
  std::vector<GeofenceZone> geofences;
  std::vector<std::string> liveToggleBusyPetIds;  // pets whose live request runs
  bool operator==(const KittenTrackingState&) const = default;

  KittenMapPositionPrefs mapPositionPrefs() const { return {mapUseRawGps, mapHomeSnapMode}; }
  // The server switch, access and tracking all on.
  bool trackingAvailable() const { return serverEnabled && hasAccess && trackingEnabled; }
  // The home card: tracking available, its home card on and pets to show.
  bool showHomeCard() const { return trackingAvailable() && homeCardEnabled && !pets.empty(); }
  // The home card's placeholder: the same switches on, no pets yet, still loading or refreshing.
  bool showHomeCardLoading() const {
    return trackingAvailable() && homeCardEnabled && pets.empty() && (!loaded || refreshing);
  }
};

class KittenTrackingNotifier : public platform::state::Notifier<KittenTrackingState> {
 public:
  // The first build starts from the state the start-up read from the cache (once); every other
  // build from the empty state.
  KittenTrackingState build() override;
  // The full refresh: the module's status, then the user's settings and the pets together, then
  // (not awaited) a zone load. Only signed in and online, with the server's pet module on. A
  // failure keeps what was known (written to the debug console) and asks again 8 s later when it
  // timed out or nothing is known. Concurrent calls share one run.
  platform::Task<void> refresh();
  // Completes at once when pets are known or the account has no tracker access; joins the
  // running refresh; otherwise runs a full refresh of its own.
  platform::Task<void> ensureLoaded();
  static constexpr std::chrono::seconds kRefreshRetryDelay{8};

  // The pets only (with access); a list that brings no change is dropped, failures are silent.
  // Concurrent calls share one request.
  platform::Task<void> refreshPets();
  // The zones, merged with the known ones (tracker zones "tractive:..." as loaded, the server's
  // own zones as loaded); forced, the server refreshes them from the tracker service (90 s to
  // answer, else 12 s). Gives the number of zones afterwards; none when the load failed and no
  // zones are known, or without access. An unforced call joins a running load.
  platform::Task<std::optional<std::size_t>> loadGeofences(bool force = false);
  // Starts or stops live tracking of a pet: shown at once, the pet's id busy until the server
  // answers; a refusal puts the pet back as it was. True when the server took it.
  platform::Task<bool> setPetLive(std::string petId, bool enabled);
  static constexpr std::chrono::seconds kLiveRequestTimeout{45};
  static constexpr std::chrono::seconds kZoneLoadTimeout{12}, kForcedZoneLoadTimeout{90};
  static constexpr std::chrono::seconds kZoneRetryDelay{20};

  // Stores the tier ("idle", "home", "map" or "live") and the live trackers, reports them at once
  // and, unless idle, every 45 s.
  void setWatchTier(std::string tier, std::vector<std::string> liveTrackerIds = {});
  const std::string& watchTier() const { return tier_; }
  const std::vector<std::string>& liveTrackerIds() const { return liveTrackerIds_; }
  static constexpr std::chrono::seconds kHeartbeatPeriod{45};
  static constexpr std::chrono::seconds kHeartbeatTimeout{10};

  // Quiet zone alerts for some minutes and/or to the end of today; the server's answer replaces
  // the snooze (none clears it). Failures change nothing.
  platform::Task<void> snooze(std::optional<int> minutes, bool untilToday = false);
  // Sends the map unchanged; on success the known settings keys it holds take effect here, on
  // failure a full refresh shows the server's values again.
  platform::Task<void> patchSettings(nlohmann::json settings);
  // The house zone ("house:main"): at least 3 corners; the returned zone replaces the known one
  // and the zones reload. False on refusal or failure.
  platform::Task<bool> saveHouseGeofence(std::vector<GeoPoint> corners);
  platform::Task<bool> clearHouseGeofence();
  // A drawn zone or label and its changes at the server (the caller reloads the zones after).
  // The id goes into the path as one segment (ids hold ":"). Failures throw to the caller.
  platform::Task<void> createZone(std::string name, std::string type, std::vector<GeoPoint> polygon,
                                  std::optional<std::string> color = std::nullopt);
  platform::Task<void> patchZone(std::string zoneId, nlohmann::json changes);
  platform::Task<void> deleteZone(std::string zoneId);
  static constexpr const char* kHouseZoneId = "house:main";

  // The server path of a pet's tracker picture (the id escaped, so it stays one path segment).
  static std::string petAvatarPath(const std::string& petId);

 private:
  platform::Task<void> fullRefresh();
  void scheduleRefresh();
  void armRefreshRetry();
  bool signedInOnline();
  void onSessionChanged();
  void bindPushes();
  // The server switched the pet module off: no access, no watching; pets, zones and settings stay.
  void applyModuleDisabled();
  platform::Task<void> refreshPetsOnce();
  platform::Task<std::optional<std::size_t>> loadGeofencesOnce(bool force);
  void armZoneRetry();
  // Publishes and keeps the state for an offline start.
  void setStateAndCache(KittenTrackingState next);
  void sendWatchHeartbeat();
  platform::Task<void> postWatchHeartbeat(std::shared_ptr<ApiClient> api, nlohmann::json body);
  void onTractiveUpdate(const nlohmann::json& payload);
  void stopWatching();

  platform::Subscription pushes_;
  platform::SingleFlight<void> fullFlight_;
  platform::Timer refreshRetry_;
  bool wasSignedInOnline_ = false;
  // Bumped at sign-out: a refresh still on its way then writes nothing back.
  std::uint64_t generation_ = 0;
  platform::SingleFlight<void> petsFlight_;
  platform::SingleFlight<std::optional<std::size_t>> zonesFlight_;
  platform::Timer zoneRetry_;
  // A tier set while a report is on its way goes right after it, so the last word is the latest.
  bool heartbeatPending_ = false;
  std::string tier_ = "idle";
  std::vector<std::string> liveTrackerIds_;
  platform::Timer heartbeat_;
  bool heartbeatRunning_ = false;
};
extern const platform::state::NotifierProvider<KittenTrackingNotifier> kittenTrackingProvider;

// The chat's danger panel setting ("kitten_danger_panel_enabled", on by default).
class KittenDangerPanelNotifier : public platform::state::Notifier<bool> {
 public:
  bool build() override;
  void setEnabled(bool on);
};
extern const platform::state::NotifierProvider<KittenDangerPanelNotifier> kittenDangerPanelProvider;

// The zones after a load: the loaded tracker zones ("tractive:..."), then the loaded server
// zones. Tracker zones the load no longer names are gone; an empty load is not a result.
std::vector<GeofenceZone> mergeKittenZonesAfterLoad(const std::vector<GeofenceZone>& loaded,
                                                    const std::vector<GeofenceZone>& current);

// The pets of a pets answer ({"pets": [...]}, pets without an id left out); an answer of another
// shape throws.
std::vector<TractivePet> kittenPetsFromAnswer(const nlohmann::json& body);

// The pets outside their safe zones, in the state's order.
std::vector<TractivePet> kittenPetsOutsideSafeZones(const KittenTrackingState& s, Timestamp now);

}  // namespace vantrel
