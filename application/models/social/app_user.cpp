#include "application/models/social/app_user.h"

#include "application/models/common/json_fields.h"

namespace vantrel {
namespace {

using detail::JsonFields;

AppUser read(const JsonFields& f) {
  AppUser u;
  u.id = f.requireText("id");
  u.email = f.textOr("email", "");
  u.displayName = f.textOr("displayName", "?");
  u.role = f.textOr("role", "user");
  u.isBot = f.boolOr("isBot", false);
  u.isActive = f.boolOr("isActive", true);
  u.isFounder = f.boolOr("isFounder", false);
  u.avatarUrl = f.optText("avatarUrl");
  u.lastSeenAt = f.lenientTime("lastSeenAt");
  u.lastClientLabel = f.optText("lastClientLabel");
  u.online = f.boolOr("online", false);
  u.batteryPercent = f.optWhole("batteryPercent");
  u.batteryCharging = f.boolOr("batteryCharging", false);
  u.inCar = f.boolOr("inCar", false);
  u.altitudeMeters = f.optRounded("altitudeMeters");
  u.speedKmh = f.optRounded("speedKmh");
  u.voiceSex = f.optText("voiceSex");
  u.birthday = f.optText("birthday");
  return u;
}

void applyPresence(AppUser& u, bool online, const AppUser::PresenceChanges& c) {
  u.online = online;
  if (c.clearLastSeenAt)
    u.lastSeenAt.reset();
  else if (c.lastSeenAt)
    u.lastSeenAt = c.lastSeenAt;
  if (c.clearBattery) {
    u.batteryPercent.reset();
    u.batteryCharging = false;
  }
  if (c.clearInCar) u.inCar = false;
  if (c.clearAltitude || c.clearInCar) u.altitudeMeters.reset();
  if (c.clearSpeed || c.clearAltitude || c.clearInCar) u.speedKmh.reset();
}

}  // namespace

AppUser AppUser::fromJson(const nlohmann::json& j) { return read({j, "AppUser", false}); }
AppUser AppUser::fromJson(nlohmann::json&& j) { return read({j, "AppUser", true}); }

AppUser AppUser::copyWith(bool online, const PresenceChanges& changes) const& {
  AppUser u = *this;
  applyPresence(u, online, changes);
  return u;
}

AppUser AppUser::copyWith(bool online, const PresenceChanges& changes) && {
  AppUser u = std::move(*this);
  applyPresence(u, online, changes);
  return u;
}

nlohmann::ordered_json AppUser::toJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  auto put = [&j](const char* key, const auto& v) {
    if (v) j[key] = *v;
  };
  j["id"] = id;
  j["email"] = email;
  j["displayName"] = displayName;
  j["role"] = role;
  j["isBot"] = isBot;
  j["isActive"] = isActive;
  j["isFounder"] = isFounder;
  put("avatarUrl", avatarUrl);
  if (lastSeenAt) j["lastSeenAt"] = formatIsoTime(*lastSeenAt);
  put("lastClientLabel", lastClientLabel);
  j["online"] = online;
  put("batteryPercent", batteryPercent);
  j["batteryCharging"] = batteryCharging;
  j["inCar"] = inCar;
  put("altitudeMeters", altitudeMeters);
  put("speedKmh", speedKmh);
  put("voiceSex", voiceSex);
  put("birthday", birthday);
  return j;
}

}  // namespace vantrel
