/*
 * Converts tracked pets and their zones between JSON and records, and decides from the parsed
 * fields when vitals are shown. The small readers share one policy: a missing or null key gives
 * none, and a value of the wrong type throws a ParseError naming record and key. Coordinates are
 * the exception, as anything but a finite number reads as none. The fromJson methods put defaults
 * on top of these readers, and toJson leaves unset optionals out, which reads back as none.
 */
#include "application/models/pets/kitten_models.h"

#include <cmath>

#include "application/models/common/parse_error.h"

namespace vantrel {

namespace {

// Treats a missing key and a null alike. The pointer refers into j, so it is valid only while j
// lives and is not changed.
const nlohmann::json* present(const nlohmann::json& j, const char* key) {
  const auto it = j.find(key);
  return it == j.end() || it->is_null() ? nullptr : &*it;
}

std::optional<std::string> text(const nlohmann::json& j, const char* record, const char* key) {
  const auto* v = present(j, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) throw ParseError(ParseError::Kind::type, record, key, "not a string");
  return v->get<std::string>();
}

std::optional<bool> flag(const nlohmann::json& j, const char* record, const char* key) {
  const auto* v = present(j, key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) throw ParseError(ParseError::Kind::type, record, key, "not a boolean");
  return v->get<bool>();
}

// Never throws for a bad value, so a coordinate sent as text costs the pet its position but not
// the whole record.
std::optional<double> coord(const nlohmann::json& j, const char* key) {
  const auto* v = present(j, key);
  return v ? kittenFiniteCoord(*v) : std::nullopt;
}

std::optional<double> number(const nlohmann::json& j, const char* record, const char* key) {
  const auto* v = present(j, key);
  if (!v) return std::nullopt;
  if (!v->is_number()) throw ParseError(ParseError::Kind::type, record, key, "not a number");
  return v->get<double>();
}

// Any JSON number, its integer part kept.
std::optional<int> whole(const nlohmann::json& j, const char* record, const char* key) {
  const auto d = number(j, record, key);
  // The finite check comes before the cast, because converting infinity or NaN to int is
  // undefined.
  if (!d || !std::isfinite(*d)) return std::nullopt;
  // Truncation goes toward zero: 72.9 becomes 72.
  return static_cast<int>(std::trunc(*d));
}

std::optional<Timestamp> time(const nlohmann::json& j, const char* record, const char* key) {
  const auto t = text(j, record, key);
  // A value that is not text throws, while a text the time parser turns down gives none.
  return t ? parseIsoTimeInRange(*t) : std::nullopt;
}

void requireObject(const nlohmann::json& j, const char* record) {
  if (!j.is_object()) throw ParseError(ParseError::Kind::type, record, "", "not an object");
}

}  // namespace

std::optional<double> kittenFiniteCoord(const nlohmann::json& v) {
  if (!v.is_number()) return std::nullopt;
  const double d = v.get<double>();
  return std::isfinite(d) ? std::optional(d) : std::nullopt;
}

TractivePet TractivePet::fromJson(const nlohmann::json& j) {
  requireObject(j, "TractivePet");
  constexpr const char* r = "TractivePet";
  TractivePet p;
  // The fallback is evaluated even when "id" is there, so a "petId" of the wrong type throws
  // beside a good "id". An empty "id" counts as present and is kept.
  p.id = text(j, r, "id").value_or(text(j, r, "petId").value_or(""));
  p.trackerId = text(j, r, "trackerId").value_or("");
  p.name = text(j, r, "name").value_or("Pet");
  p.displayName = text(j, r, "displayName");
  // Each coordinate is read on its own, so one of a pair can be set without the other; check both
  // before using a position.
  p.lat = coord(j, "lat");
  p.lng = coord(j, "lng");
  p.rawLat = coord(j, "rawLat");
  p.rawLng = coord(j, "rawLng");
  p.lastUpdateAt = time(j, r, "lastUpdateAt");
  p.lastSyncedAt = time(j, r, "lastSyncedAt");
  p.activityState = text(j, r, "activityState").value_or("active");
  p.zoneId = text(j, r, "zoneId");
  p.zoneName = text(j, r, "zoneName");
  p.liveActive = flag(j, r, "liveActive").value_or(false);
  p.liveRequestedByName = text(j, r, "liveRequestedByName");
  p.customAvatarUrl = text(j, r, "customAvatarUrl");
  p.tractiveProfilePictureId = text(j, r, "tractiveProfilePictureId");
  if (const auto* b = present(j, "batteryPercent")) {
    // Stricter than the vitals below: 80 is accepted but 80.0 throws, whereas a heart rate of 72.9
    // is cut to 72.
    if (!b->is_number_integer()) throw ParseError(ParseError::Kind::type, r, "batteryPercent", "not an integer");
    p.batteryPercent = b->get<int>();
  }
  p.speed = number(j, r, "speed");
  p.trackerOnline = flag(j, r, "trackerOnline");
  p.trackerStatus = text(j, r, "trackerStatus");
  p.trackerState = text(j, r, "trackerState");
  p.trackerModelNumber = text(j, r, "trackerModelNumber");
  p.trackerHwEdition = text(j, r, "trackerHwEdition");
  p.trackerCharging = flag(j, r, "trackerCharging");
  p.dailyWalkMeters = number(j, r, "dailyWalkMeters");
  p.dailyWalkDay = text(j, r, "dailyWalkDay");
  p.supportsVitals = flag(j, r, "supportsVitals").value_or(false);
  p.heartRateBpm = whole(j, r, "heartRateBpm");
  p.respiratoryRateRpm = whole(j, r, "respiratoryRateRpm");
  p.heartRateStatus = text(j, r, "heartRateStatus");
  p.respiratoryRateStatus = text(j, r, "respiratoryRateStatus");
  p.heartRangeLower = whole(j, r, "heartRangeLower");
  p.heartRangeUpper = whole(j, r, "heartRangeUpper");
  p.respiratoryRangeLower = whole(j, r, "respiratoryRangeLower");
  p.respiratoryRangeUpper = whole(j, r, "respiratoryRangeUpper");
  p.vitalsFetchedAt = time(j, r, "vitalsFetchedAt");
  return p;
}

namespace {

template <class T>
void put(nlohmann::json& j, const char* key, const std::optional<T>& v) {
  // An unset value leaves no key at all, not a null.
  if (v) j[key] = *v;
}

void putTime(nlohmann::json& j, const char* key, const std::optional<Timestamp>& t) {
  if (t) j[key] = formatIsoTime(*t);
}

}  // namespace

nlohmann::json TractivePet::toJson() const {
  // These six keys are written whatever their value; every field after them appears only when set.
  nlohmann::json j{{"id", id}, {"trackerId", trackerId}, {"name", name}, {"activityState", activityState},
                   {"liveActive", liveActive}, {"supportsVitals", supportsVitals}};
  put(j, "displayName", displayName);
  put(j, "customAvatarUrl", customAvatarUrl);
  put(j, "tractiveProfilePictureId", tractiveProfilePictureId);
  put(j, "lat", lat);
  put(j, "lng", lng);
  put(j, "rawLat", rawLat);
  put(j, "rawLng", rawLng);
  putTime(j, "lastUpdateAt", lastUpdateAt);
  putTime(j, "lastSyncedAt", lastSyncedAt);
  put(j, "zoneId", zoneId);
  put(j, "zoneName", zoneName);
  put(j, "liveRequestedByName", liveRequestedByName);
  put(j, "batteryPercent", batteryPercent);
  put(j, "speed", speed);
  put(j, "trackerOnline", trackerOnline);
  put(j, "trackerStatus", trackerStatus);
  put(j, "trackerState", trackerState);
  put(j, "trackerModelNumber", trackerModelNumber);
  put(j, "trackerHwEdition", trackerHwEdition);
  put(j, "trackerCharging", trackerCharging);
  put(j, "dailyWalkMeters", dailyWalkMeters);
  put(j, "dailyWalkDay", dailyWalkDay);
  put(j, "heartRateBpm", heartRateBpm);
  put(j, "respiratoryRateRpm", respiratoryRateRpm);
  put(j, "heartRateStatus", heartRateStatus);
  put(j, "respiratoryRateStatus", respiratoryRateStatus);
  put(j, "heartRangeLower", heartRangeLower);
  put(j, "heartRangeUpper", heartRangeUpper);
  put(j, "respiratoryRangeLower", respiratoryRangeLower);
  put(j, "respiratoryRangeUpper", respiratoryRangeUpper);
  putTime(j, "vitalsFetchedAt", vitalsFetchedAt);
  return j;
}

// An empty display name counts as unset, so the name is shown instead.
std::string TractivePet::shownName() const { return displayName && !displayName->empty() ? *displayName : name; }

bool TractivePet::hasVitalsStatus() const {
  return (heartRateStatus && !heartRateStatus->empty()) || (respiratoryRateStatus && !respiratoryRateStatus->empty());
}

bool TractivePet::isVitalsBaselineCalculating() const {
  // An unset status compares unequal to the text, so no separate check is needed. A tracker
  // without vitals gives false whatever its statuses say.
  return supportsVitals && (heartRateStatus == "CALCULATING_BASELINE" || respiratoryRateStatus == "CALCULATING_BASELINE");
}

bool TractivePet::showVitalsUi() const {
  if (!supportsVitals) return false;
  // A reading counts from 1 up, so 0 is treated like a missing one. A heart rate of 0 with a
  // respiratory rate of 18 shows the line; two zeros show it only if a status is set.
  return heartRateBpm.value_or(0) >= 1 || respiratoryRateRpm.value_or(0) >= 1 || isVitalsBaselineCalculating() ||
         hasVitalsStatus();
}

GeofenceZone GeofenceZone::fromJson(const nlohmann::json& j) {
  requireObject(j, "GeofenceZone");
  constexpr const char* r = "GeofenceZone";
  GeofenceZone z;
  // The name has to be read before the id, which falls back to it as the last choice.
  z.name = text(j, r, "name").value_or("");
  z.id = text(j, r, "_id").value_or(text(j, r, "id").value_or(z.name));
  z.type = text(j, r, "type").value_or("neutral");
  if (const auto* poly = present(j, "polygon")) {
    // A missing or null polygon leaves the list empty; any other value that is not a list fails
    // the zone.
    if (!poly->is_array()) throw ParseError(ParseError::Kind::type, r, "polygon", "not a list");
    for (const auto& pt : *poly) {
      // A corner that is not an object fails the zone, but one lacking a finite coordinate is only
      // dropped. Three corners with one null "lat" leave two, in order.
      requireObject(pt, "GeoPoint");
      const auto lat = coord(pt, "lat"), lng = coord(pt, "lng");
      if (lat && lng) z.polygon.push_back({*lat, *lng});
    }
  }
  // A zone that does not say is switched on; only an explicit false turns it off.
  z.enabled = flag(j, r, "enabled").value_or(true);
  z.readOnly = flag(j, r, "readOnly").value_or(false);
  z.color = text(j, r, "color");
  return z;
}

nlohmann::json GeofenceZone::toJson() const {
  // Made as an array from the start, so a zone without corners writes [] and not the null of a
  // default JSON value.
  auto corners = nlohmann::json::array();
  for (const auto& p : polygon) corners.push_back(p.toJson());
  // The id is written under "id" whichever key it came from; fromJson looks there when "_id" is
  // absent, so it reads back the same.
  nlohmann::json j{{"id", id},           {"name", name},        {"type", type},
                   {"polygon", corners}, {"enabled", enabled}, {"readOnly", readOnly}};
  put(j, "color", color);
  return j;
}

}  // namespace vantrel
