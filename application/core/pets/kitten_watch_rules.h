#pragma once
// How closely the user looks at the pets (the watch tier the server is told), and how a pushed
// pet list is taken in: pure rules of the tracking notifier.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/pets/kitten_models.h"

namespace vantrel {

// "idle" (nobody looks), "home" (the home's pet card shows), "map" (the pet map is open),
// "live" (the map shows a live-tracked pet).
inline constexpr std::string_view kKittenTierIdle = "idle";
inline constexpr std::string_view kKittenTierHome = "home";
inline constexpr std::string_view kKittenTierMap = "map";
inline constexpr std::string_view kKittenTierLive = "live";

// Every tier but "idle" is repeated by the heartbeat.
bool kittenWatchTierRepeats(std::string_view tier);
// POST /api/tractive/watch: {"tier", "liveTrackerIds"}.
nlohmann::json kittenWatchHeartbeatBody(const std::string& tier, const std::vector<std::string>& liveTrackerIds);

// Whether a new pet list counts as a change: another length, a new id, or a difference in the
// position, live flag or requester, fix time, battery, zone, activity, tracker reachability or
// the walk. Raw positions, names, pictures and vitals alone do not count.
bool kittenPetsMeaningfullyChanged(const std::vector<TractivePet>& previous, const std::vector<TractivePet>& next);
// The new pets completed from the previous ones (by id): a pet without battery or walk takes the
// previous battery, reachability, walk and vitals where it lacks them; vitals support, once seen,
// stays until a pet with both battery and walk says otherwise. The new list's order.
std::vector<TractivePet> mergeKittenPetBatteries(const std::vector<TractivePet>& next,
                                                 const std::vector<TractivePet>& previous);

// The tier a push moves to: none to keep it. Idle stays idle; a live pet makes it "live" (with
// the live pets' trackers); the last live pet stopping turns "live" back into "map".
struct KittenWatch {
  std::string tier;
  std::vector<std::string> liveTrackerIds;
  bool operator==(const KittenWatch&) const = default;
};
std::optional<KittenWatch> kittenTierAfterPush(const std::string& currentTier, bool anyLiveBefore,
                                               const std::vector<TractivePet>& merged);

// What the home asks for when a page covers it (idle) or it shows again ("home" only while the
// pet card shows, not its placeholder); none leaves the tier alone.
std::optional<std::string> kittenHomeWatchTier(bool covered, bool showHomeCard, bool showHomeCardLoading);

}  // namespace vantrel
