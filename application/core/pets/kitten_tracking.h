#pragma once
// The tracked-pet state the chat and the home read: whether the server's tracker module is on and
// the user may use it, the tracking and map settings, the pets and the zones. Loaded from the
// server when first read (while signed in); the tracker's pushes replace the pets. The notifier
// also tells the server how closely the user is watching (the watch tier and its heartbeat).
#include <chrono>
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
  std::vector<TractivePet> pets;
  std::vector<GeofenceZone> geofences;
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
  // Status, then settings, pets and zones; a failure keeps what was known (written to the
  // debug console). Concurrent calls share one run.
  platform::Task<void> refresh();
  // Completes at once when pets are known or the account has no tracker access; otherwise after
  // a full refresh (the running one, when there is one).
  platform::Task<void> ensureLoaded();

  // Stores the tier ("idle", "home", "map" or "live") and the live trackers, reports them at once
  // and, unless idle, every 45 s.
  void setWatchTier(std::string tier, std::vector<std::string> liveTrackerIds = {});
  const std::string& watchTier() const { return tier_; }
  const std::vector<std::string>& liveTrackerIds() const { return liveTrackerIds_; }
  static constexpr std::chrono::seconds kHeartbeatPeriod{45};
  static constexpr std::chrono::seconds kHeartbeatTimeout{10};

  // The server path of a pet's tracker picture (the id escaped, so it stays one path segment).
  static std::string petAvatarPath(const std::string& petId);

 private:
  platform::Task<void> fullRefresh();
  // Publishes and keeps the state for an offline start.
  void setStateAndCache(KittenTrackingState next);
  void sendWatchHeartbeat();
  platform::Task<void> postWatchHeartbeat(std::shared_ptr<ApiClient> api, nlohmann::json body);
  void onTractiveUpdate(const nlohmann::json& payload);
  void stopWatching();

  platform::SubscriptionBag subscriptions_;
  platform::SingleFlight<void> fullFlight_;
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

// The pets outside their safe zones, in the state's order.
std::vector<TractivePet> kittenPetsOutsideSafeZones(const KittenTrackingState& s, Timestamp now);

}  // namespace vantrel
