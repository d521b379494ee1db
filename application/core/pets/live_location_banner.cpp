/*
 * Picks the live shares a chat banner shows and words the banner in Hungarian or English. The
 * functions are pure: the caller passes the current time, and whether a share still runs is asked
 * of the location itself at that time.
 */
#include "application/core/pets/live_location_banner.h"

#include <algorithm>

#include "application/core/pets/location_map.h"

namespace vantrel {

std::vector<Message> activeLiveLocationMessages(const std::vector<Message>& messages, const std::string& me,
                                                Timestamp now) {
  std::vector<Message> out;
  for (const auto& m : messages)
    if (m.location && m.location->isLiveActive(now)) out.push_back(m);
  if (out.size() < 2) return out;
  // Dereferencing the location is fine here, since only messages that have one were copied into
  // out.
  auto at = [](const Message& m) { return m.location->updatedAt.value_or(m.createdAt); };
  // Own shares go last whatever their time: mine at 10:05 and others' at 10:00 and 10:03 give
  // 10:03, 10:00, mine.
  std::stable_sort(out.begin(), out.end(), [&](const Message& a, const Message& b) {
    const bool aMine = a.senderId == me, bMine = b.senderId == me;
    if (aMine != bMine) return !aMine;
    return at(a) > at(b);
  });
  return out;
}

std::string liveLocationBannerTitle(bool own, const std::optional<std::string>& senderName, bool hu) {
  if (own) return hu ? "Megosztod az élő helyzeted" : "You're sharing live location";
  // An empty name is treated like a missing one.
  const std::string name = senderName && !senderName->empty() ? *senderName : std::string(hu ? "Valaki" : "Someone");
  return name + (hu ? " megosztja az élő helyzetét" : " is sharing live location");
}

std::string liveLocationBannerSubtitle(const LocationInfo& location, Timestamp now, bool hu) {
  const bool active = location.isLiveActive(now);
  // A running share without an expiry falls through both tests to the plain text.
  if (location.expiresAt && active)
    return std::string(hu ? "Élő még " : "Live until ") + formatLiveLocationRemaining(*location.expiresAt, now);
  if (location.isLive && !active) return hu ? "Élő helyzet befejezve" : "Live location ended";
  return hu ? "Élő helyzet" : "Live location";
}

std::string kittenDangerPanelZoneLabel(const std::optional<GeofenceZone>& zone, bool hu) {
  if (zone && !zone->name.empty()) return zone->name;
  return hu ? "Zónán kívül" : "Outside zones";
}

}  // namespace vantrel
