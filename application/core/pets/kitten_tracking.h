#pragma once
// The tracked-pet state the chat reads: whether the server's tracker module is on and the user
// may use it, the tracking and map settings, the pets and the zones. Loaded from the server when
// first read (while signed in) and whenever the tracker pushes new pets.
#include <vector>

#include "application/core/pets/kitten_zones.h"
#include "platform/async/subscription.h"
#include "platform/state/providers.h"

namespace vantrel {

struct KittenTrackingState {
  bool loaded = false;
  bool serverEnabled = false;
  bool hasAccess = false;
  bool trackingEnabled = true;
  bool homeCardEnabled = true;    // the home's pet card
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
};

class KittenTrackingNotifier : public platform::state::Notifier<KittenTrackingState> {
 public:
  KittenTrackingState build() override;
  // Status, then settings, pets and zones; a failure keeps what was known (written to the
  // debug console).
  platform::Task<void> refresh();

 private:
  platform::SubscriptionBag subscriptions_;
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
