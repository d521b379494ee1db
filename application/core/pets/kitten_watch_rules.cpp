/*
 * Decides when pet tracking data matters and which watch tier should follow from it. A pushed list
 * is meant to be completed from the previous one first, and the merged result then goes to the
 * tier rule, which reads its live flags. The functions hold no state: they compare or copy what
 * they are given, and an empty optional tells the caller to leave the tier as it is.
 */
#include "application/core/pets/kitten_watch_rules.h"

#include <map>

namespace vantrel {

bool kittenWatchTierRepeats(std::string_view tier) { return tier != kKittenTierIdle; }

nlohmann::json kittenWatchHeartbeatBody(const std::string& tier, const std::vector<std::string>& liveTrackerIds) {
  return {{"tier", tier}, {"liveTrackerIds", liveTrackerIds}};
}

// List order does not count: [A, B] against [B, A] is no change. With unique ids and equal
// lengths, a pet that left shows up as an unknown id in its place.
bool kittenPetsMeaningfullyChanged(const std::vector<TractivePet>& previous, const std::vector<TractivePet>& next) {
  if (previous.size() != next.size()) return true;
  std::map<std::string, const TractivePet*> byId;
  // The map points into previous rather than copying pets; for a repeated id emplace keeps the
  // first entry.
  for (const auto& p : previous) byId.emplace(p.id, &p);
  for (const auto& n : next) {
    const auto it = byId.find(n.id);
    if (it == byId.end()) return true;
    const auto& p = *it->second;
    if (p.lat != n.lat || p.lng != n.lng || p.liveActive != n.liveActive ||
        p.liveRequestedByName != n.liveRequestedByName || p.lastUpdateAt != n.lastUpdateAt ||
        p.batteryPercent != n.batteryPercent || p.zoneId != n.zoneId || p.zoneName != n.zoneName ||
        p.activityState != n.activityState || p.trackerOnline != n.trackerOnline ||
        p.dailyWalkMeters != n.dailyWalkMeters)
      return true;
  }
  return false;
}

std::vector<TractivePet> mergeKittenPetBatteries(const std::vector<TractivePet>& next,
                                                 const std::vector<TractivePet>& previous) {
  std::map<std::string, const TractivePet*> byId;
  for (const auto& p : previous) byId.emplace(p.id, &p);
  std::vector<TractivePet> out;
  out.reserve(next.size());
  for (const auto& n : next) {
    // With both battery and walk present the pet is taken whole, so nothing old is carried over,
    // vitals included.
    if (n.batteryPercent && n.dailyWalkMeters) {
      out.push_back(n);
      continue;
    }
    TractivePet m = n;
    const auto it = byId.find(n.id);
    if (it != byId.end()) {
      const auto& p = *it->second;
      // Fills a field only when it tests false, so a value the push brought is not overwritten.
      auto keep = [](auto& field, const auto& old) {
        if (!field) field = old;
      };
      keep(m.batteryPercent, p.batteryPercent);
      keep(m.trackerOnline, p.trackerOnline);
      keep(m.dailyWalkMeters, p.dailyWalkMeters);
      keep(m.dailyWalkDay, p.dailyWalkDay);
      keep(m.heartRateBpm, p.heartRateBpm);
      keep(m.respiratoryRateRpm, p.respiratoryRateRpm);
      keep(m.heartRateStatus, p.heartRateStatus);
      keep(m.respiratoryRateStatus, p.respiratoryRateStatus);
      keep(m.vitalsFetchedAt, p.vitalsFetchedAt);
      m.supportsVitals = n.supportsVitals || p.supportsVitals;
    }
    out.push_back(std::move(m));
  }
  return out;
}

// From "map", one live pet with tracker T1 gives {"live", ["T1"]}. A tier already "live" gets a
// full answer again, so a changed tracker list gets through.
std::optional<KittenWatch> kittenTierAfterPush(const std::string& currentTier, bool anyLiveBefore,
                                               const std::vector<TractivePet>& merged) {
  if (currentTier == kKittenTierIdle) return std::nullopt;
  KittenWatch live{std::string(kKittenTierLive), {}};
  for (const auto& p : merged)
    if (p.liveActive) live.liveTrackerIds.push_back(p.trackerId);
  bool anyLive = false;
  for (const auto& p : merged) anyLive = anyLive || p.liveActive;
  if (anyLive) return live;
  // Without a live pet before the push there was none to stop, so "live" is kept.
  if (anyLiveBefore && currentTier == kKittenTierLive) return KittenWatch{std::string(kKittenTierMap), {}};
  return std::nullopt;
}

std::optional<std::string> kittenHomeWatchTier(bool covered, bool showHomeCard, bool showHomeCardLoading) {
  // Being covered wins over a visible card.
  if (covered) return std::string(kKittenTierIdle);
  if (showHomeCard && !showHomeCardLoading) return std::string(kKittenTierHome);
  return std::nullopt;
}

}  // namespace vantrel
