#pragma once
// The tracked-pet state kept for an offline start ("kitten_tracking_cache_v1"): the server's
// verdict, the user's tracker settings, the pets and the zones. The start-up bootstrap reads it
// once; the tracking notifier's first build takes it as its first state.
#include <optional>

#include <nlohmann/json.hpp>

#include "application/core/pets/kitten_tracking.h"

namespace vantrel {

inline constexpr const char* kKittenTrackingCacheKey = "kitten_tracking_cache_v1";

// The record written, or none when the state is not worth keeping (no access, or neither pets
// nor zones), so an earlier record stays.
std::optional<nlohmann::json> kittenTrackingCacheRecord(const KittenTrackingState& s);
// A state from a record: loaded, not refreshing; pets without both ids and zones without an id
// or a name are dropped. Throws on a record of the wrong shape.
KittenTrackingState kittenTrackingStateFromCache(const nlohmann::json& record);
// "default", "off" or "stale_only".
const char* kittenHomeSnapModeWire(KittenMapHomeSnapMode mode);

// The stored state, or none when missing or damaged ("Kitten cache load failed: " on the console).
std::optional<KittenTrackingState> loadKittenTrackingCache();
void saveKittenTrackingCache(const KittenTrackingState& s);
void clearKittenTrackingCache();

}  // namespace vantrel
