#pragma once
// The assistant's looks at the user's coarse (city-level) location: the account's switch that
// allows them (the server's value once loaded), the device position pushed to the server every
// 30 minutes while it is on, and the realtime peek event turned into a "checking" flag that lasts
// 12 s after the latest one. The client never answers a peek: the server only has what the sync
// pushed.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "application/models/common/json_time.h"
#include "application/models/location/orlaine_location_peek_entry.h"
#include "application/models/location/orlaine_location_peek_settings.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/state/providers.h"

namespace vantrel {

inline constexpr std::string_view kOrlaineLocationPeek = "orlaine:location-peek";
inline constexpr const char* kOrlaineLocationSettingsPath = "/api/users/me/orlaine-location";
inline constexpr const char* kOrlaineLocationSyncPath = "/api/users/me/orlaine-location/sync";
inline constexpr const char* kOrlaineLocationPeeksPath = "/api/users/me/orlaine-location/peeks";

struct OrlaineLocationPeekState {
  bool enabled = true;
  std::optional<std::string> placeLabel;
  std::optional<Timestamp> lastSyncedAt;
  bool checking = false;
  std::optional<Timestamp> lastPeekAt;
  std::optional<std::string> lastPeekPlace;
  bool loaded = false;

  // An absent field keeps its value: a field once set is only cleared by the reset at sign-out.
  struct Changes {
    std::optional<bool> enabled;
    std::optional<std::string> placeLabel;
    std::optional<Timestamp> lastSyncedAt;
    std::optional<bool> checking;
    std::optional<Timestamp> lastPeekAt;
    std::optional<std::string> lastPeekPlace;
    std::optional<bool> loaded;
  };
  OrlaineLocationPeekState copyWith(const Changes& c) const;
  bool operator==(const OrlaineLocationPeekState&) const = default;

  bool badgeVisible() const { return enabled && checking; }
  // The latest peek's place, else the synced label; blank ones count as none.
  std::optional<std::string> badgePlace() const;
};

// The badge's line: "Orlaine checking · <place>", or without a place "Orlaine checking your
// location" (Hungarian when asked).
std::string orlaineLocationPeekBadgeText(const OrlaineLocationPeekState& state, bool hungarian);

// The pure steps of the notifier. A peek while the switch is off changes nothing; a peek without
// `peekedAt` is stamped `now`, one with an unreadable `peekedAt` keeps the previous time, one
// without `placeLabel` keeps the previous place.
OrlaineLocationPeekState withPeekEvent(const OrlaineLocationPeekState& state, const nlohmann::json& payload,
                                       Timestamp now);
OrlaineLocationPeekState withSettings(const OrlaineLocationPeekState& state, const OrlaineLocationPeekSettings& s);
// The sync answer: `label` when present, `syncedAt` when readable, else `now`.
OrlaineLocationPeekState withSyncAnswer(const OrlaineLocationPeekState& state, const nlohmann::json& answer,
                                        Timestamp now);

class OrlaineLocationPeekNotifier : public platform::state::Notifier<OrlaineLocationPeekState> {
 public:
  OrlaineLocationPeekState build() override;
  // Moves the switch at once, tells the server, syncs (on) or stops the loop (off); a refused
  // change reloads the server's value. Never fails.
  platform::Task<void> setEnabled(bool on);
  // Pushes the device position while the switch is on and a user is signed in and online; one
  // more try 2 s after a 500 or 503. Every failure ends it quietly.
  platform::Task<void> syncLocationNow();
  // The assistant's looks in the server's order; fails with the request's error.
  platform::Task<std::vector<OrlaineLocationPeekEntry>> fetchPeekHistory();
  void onPeekEvent(const nlohmann::json& payload);

 private:
  void onSessionChange();
  void startOnline();
  void bindSocket();
  platform::Task<void> loadSettings();
  void startSyncLoop();

  platform::Timer peekTimer_;
  platform::Timer syncTimer_;
  platform::Subscription sub_;
};

// Not auto-disposing: once read it lives as long as the container (the home screen starts it).
extern const platform::state::NotifierProvider<OrlaineLocationPeekNotifier> orlaineLocationPeekProvider;

}  // namespace vantrel
