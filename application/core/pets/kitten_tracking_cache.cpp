/*
 * Turns the tracked-pet state into a JSON record and back, and keeps that record under one
 * preferences key. Saving builds the record first and writes nothing when there is none. Loading
 * parses strictly and throws on wrong types; the load function catches that, logs it and reports
 * no cache. The field names and the snap mode strings are the stored format, so the writing and
 * the reading function have to change together.
 */
#include "application/core/pets/kitten_tracking_cache.h"

#include <glib.h>

#include <stdexcept>

#include "application/core/common/pref_reads.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

using nlohmann::json;

namespace {

// A missing or null key takes the fallback, so a record without a newer key still loads. Any other
// type throws and so refuses the whole record: a 1 in place of true is not accepted.
bool flagOr(const json& j, const char* key, bool fallback) {
  const auto it = j.find(key);
  if (it == j.end() || it->is_null()) return fallback;
  if (!it->is_boolean()) throw std::invalid_argument(std::string(key) + " is not a flag");
  return it->get<bool>();
}

// The pointer leads into the given record and is valid only as long as that record lives.
const json* listAt(const json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || it->is_null()) return nullptr;
  if (!it->is_array()) throw std::invalid_argument(std::string(key) + " is not a list");
  return &*it;
}

}  // namespace

const char* kittenHomeSnapModeWire(KittenMapHomeSnapMode mode) {
  switch (mode) {
    case KittenMapHomeSnapMode::off: return "off";
    case KittenMapHomeSnapMode::staleOnly: return "stale_only";
    case KittenMapHomeSnapMode::defaultSnap: break;
  }
  // Serves the default mode and would also catch a value outside the enum.
  return "default";
}

std::optional<json> kittenTrackingCacheRecord(const KittenTrackingState& s) {
  // One of the two lists is enough: no pets and 2 zones give a record, while 3 pets without access
  // give none.
  if (!s.hasAccess || (s.pets.empty() && s.geofences.empty())) return std::nullopt;
  auto pets = json::array();
  for (const auto& p : s.pets) pets.push_back(p.toJson());
  auto zones = json::array();
  for (const auto& z : s.geofences) zones.push_back(z.toJson());
  return json{{"serverEnabled", s.serverEnabled},
              {"hasAccess", s.hasAccess},
              {"trackingEnabled", s.trackingEnabled},
              {"homeCardEnabled", s.homeCardEnabled},
              {"geofenceAlertsEnabled", s.geofenceAlertsEnabled},
              {"geofenceAlertsLiveOnly", s.geofenceAlertsLiveOnly},
              {"hideActivityCard", s.hideActivityCard},
              {"mapUseRawGps", s.mapUseRawGps},
              {"mapHomeSnapMode", kittenHomeSnapModeWire(s.mapHomeSnapMode)},
              {"pets", std::move(pets)},
              {"geofences", std::move(zones)}};
}

KittenTrackingState kittenTrackingStateFromCache(const json& record) {
  if (!record.is_object()) throw std::invalid_argument("not a JSON map");
  KittenTrackingState s;
  s.loaded = true;
  s.serverEnabled = flagOr(record, "serverEnabled", false);
  s.hasAccess = flagOr(record, "hasAccess", false);
  // This flag and the two after it fall back to on, the others to off, so a record without these
  // keys does not switch tracking, the home card or the zone alerts off.
  s.trackingEnabled = flagOr(record, "trackingEnabled", true);
  s.homeCardEnabled = flagOr(record, "homeCardEnabled", true);
  s.geofenceAlertsEnabled = flagOr(record, "geofenceAlertsEnabled", true);
  s.geofenceAlertsLiveOnly = flagOr(record, "geofenceAlertsLiveOnly", false);
  s.hideActivityCard = flagOr(record, "hideActivityCard", false);
  s.mapUseRawGps = flagOr(record, "mapUseRawGps", false);
  const auto mode = record.find("mapHomeSnapMode");
  // More lenient than the flags: a mode that is missing or not text is passed on as no value
  // instead of throwing.
  s.mapHomeSnapMode = kittenHomeSnapModeFromWire(mode != record.end() && mode->is_string()
                                                     ? std::optional(mode->get<std::string>())
                                                     : std::nullopt);
  if (const auto* pets = listAt(record, "pets"))
    for (const auto& item : *pets) {
      auto p = TractivePet::fromJson(item);
      // Stricter than the writing side, which stores each pet it is given: a pet saved without a
      // tracker id is not read back.
      if (!p.id.empty() && !p.trackerId.empty()) s.pets.push_back(std::move(p));
    }
  if (const auto* zones = listAt(record, "geofences"))
    for (const auto& item : *zones) {
      auto z = GeofenceZone::fromJson(item);
      if (!z.id.empty() && !z.name.empty()) s.geofences.push_back(std::move(z));
    }
  return s;
}

std::optional<KittenTrackingState> loadKittenTrackingCache() {
  const auto record = storedJsonCache(kKittenTrackingCacheKey, "Kitten cache load failed: ");
  if (!record) return std::nullopt;
  try {
    return kittenTrackingStateFromCache(*record);
  } catch (const std::exception& e) {
    g_message("Kitten cache load failed: %s", e.what());
    return std::nullopt;
  }
}

void saveKittenTrackingCache(const KittenTrackingState& s) {
  const auto record = kittenTrackingCacheRecord(s);
  if (!record) return;
  // A failed write is logged and goes no further, so the caller carries on with the state it has
  // in memory.
  try {
    platform::prefs::Preferences::instance().setString(kKittenTrackingCacheKey, record->dump());
  } catch (const std::exception& e) {
    g_message("Kitten cache save failed: %s", e.what());
  }
}

// A failed removal is ignored without a log line, so callers cannot tell that the record may still
// be there.
void clearKittenTrackingCache() {
  try {
    platform::prefs::Preferences::instance().remove(kKittenTrackingCacheKey);
  } catch (const std::exception&) {
  }
}

}  // namespace vantrel
