#include "application/models/chat/location_info.h"

#include <cmath>

#include "application/models/common/json_fields.h"

namespace vantrel {
namespace {

using detail::JsonFields;

double finiteCoord(const nlohmann::json* v) {
  if (!v || !v->is_number()) return 0;
  double d = v->get<double>();
  return std::isfinite(d) ? d : 0;
}

LocationInfo read(const JsonFields& f) {
  LocationInfo l;
  l.lat = finiteCoord(f.find("lat"));
  l.lng = finiteCoord(f.find("lng"));
  l.label = f.optText("label");
  l.accuracy = f.optNumber("accuracy");
  l.altitude = f.optNumber("altitude");
  l.speed = f.optNumber("speed");
  l.heading = f.optNumber("heading");
  l.capturedAt = f.optText("capturedAt");
  const auto* live = f.find("isLive");
  l.isLive = live && live->is_boolean() && live->get<bool>();
  l.sessionId = f.optText("sessionId");
  l.expiresAt = f.lenientTime("expiresAt");
  l.endedAt = f.lenientTime("endedAt");
  l.updatedAt = f.lenientTime("updatedAt");
  return l;
}

template <class T>
const std::optional<T>& firstPresent(const std::optional<T>& a, const std::optional<T>& b) {
  return a ? a : b;
}

}  // namespace

LocationInfo LocationInfo::fromJson(const nlohmann::json& j) { return read(JsonFields(j, "LocationInfo", false)); }
LocationInfo LocationInfo::fromJson(nlohmann::json&& j) { return read(JsonFields(j, "LocationInfo", true)); }

nlohmann::ordered_json LocationInfo::toJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["lat"] = lat;
  j["lng"] = lng;
  auto put = [&j](const char* key, const auto& v) {
    if (v) j[key] = *v;
  };
  put("label", label);
  put("accuracy", accuracy);
  put("altitude", altitude);
  put("speed", speed);
  put("heading", heading);
  if (isLive) j["isLive"] = true;
  put("sessionId", sessionId);
  if (expiresAt) j["expiresAt"] = formatIsoTime(*expiresAt);
  if (endedAt) j["endedAt"] = formatIsoTime(*endedAt);
  if (updatedAt) j["updatedAt"] = formatIsoTime(*updatedAt);
  put("capturedAt", capturedAt);
  return j;
}

bool LocationInfo::isLiveActive(Timestamp now) const {
  if (!isLive || endedAt) return false;
  if (!expiresAt) return true;
  return !(now > *expiresAt);
}

std::optional<LocationInfo> LocationInfo::mergeE2eWireShell(const std::optional<LocationInfo>& shell,
                                                             const std::optional<LocationInfo>& inner) {
  if (!inner) return shell;
  if (!shell) return inner;
  const LocationInfo& s = *shell;
  const LocationInfo& i = *inner;
  LocationInfo m;
  m.lat = i.lat;
  m.lng = i.lng;
  m.label = firstPresent(i.label, s.label);
  m.accuracy = firstPresent(i.accuracy, s.accuracy);
  m.altitude = firstPresent(i.altitude, s.altitude);
  m.speed = firstPresent(i.speed, s.speed);
  m.heading = firstPresent(i.heading, s.heading);
  m.capturedAt = firstPresent(i.capturedAt, s.capturedAt);
  m.isLive = s.isLive || i.isLive;
  m.sessionId = firstPresent(s.sessionId, i.sessionId);
  m.expiresAt = firstPresent(s.expiresAt, i.expiresAt);
  m.endedAt = firstPresent(s.endedAt, i.endedAt);
  auto ms = [](const std::optional<Timestamp>& t) { return t ? toEpochMs(*t) : 0; };
  m.updatedAt = ms(i.updatedAt) > ms(s.updatedAt) ? i.updatedAt : s.updatedAt;
  return m;
}

}  // namespace vantrel
