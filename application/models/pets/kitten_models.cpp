#include "application/models/pets/kitten_models.h"

#include <cmath>

#include "application/models/common/parse_error.h"

namespace vantrel {

namespace {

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

std::optional<double> coord(const nlohmann::json& j, const char* key) {
  const auto* v = present(j, key);
  return v ? kittenFiniteCoord(*v) : std::nullopt;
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
  p.id = text(j, r, "id").value_or(text(j, r, "petId").value_or(""));
  p.trackerId = text(j, r, "trackerId").value_or("");
  p.name = text(j, r, "name").value_or("Pet");
  p.displayName = text(j, r, "displayName");
  p.lat = coord(j, "lat");
  p.lng = coord(j, "lng");
  p.rawLat = coord(j, "rawLat");
  p.rawLng = coord(j, "rawLng");
  if (const auto t = text(j, r, "lastUpdateAt")) p.lastUpdateAt = parseIsoTimeInRange(*t);
  p.activityState = text(j, r, "activityState").value_or("active");
  p.zoneId = text(j, r, "zoneId");
  p.zoneName = text(j, r, "zoneName");
  p.liveActive = flag(j, r, "liveActive").value_or(false);
  return p;
}

std::string TractivePet::shownName() const { return displayName && !displayName->empty() ? *displayName : name; }

GeofenceZone GeofenceZone::fromJson(const nlohmann::json& j) {
  requireObject(j, "GeofenceZone");
  constexpr const char* r = "GeofenceZone";
  GeofenceZone z;
  z.name = text(j, r, "name").value_or("");
  z.id = text(j, r, "_id").value_or(text(j, r, "id").value_or(z.name));
  z.type = text(j, r, "type").value_or("neutral");
  if (const auto* poly = present(j, "polygon")) {
    if (!poly->is_array()) throw ParseError(ParseError::Kind::type, r, "polygon", "not a list");
    for (const auto& pt : *poly) {
      requireObject(pt, "GeoPoint");
      const auto lat = coord(pt, "lat"), lng = coord(pt, "lng");
      if (lat && lng) z.polygon.push_back({*lat, *lng});
    }
  }
  z.enabled = flag(j, r, "enabled").value_or(true);
  z.readOnly = flag(j, r, "readOnly").value_or(false);
  z.color = text(j, r, "color");
  return z;
}

}  // namespace vantrel
