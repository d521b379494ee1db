/*
 * Builds a user from JSON under size limits, applies presence updates to copies, and writes the
 * user back as JSON. Both fromJson overloads go through read and differ only in the flag that
 * tells the reader whether it was given an rvalue. Both copyWith overloads go through
 * applyPresence, so its clearing rules hold for copied and moved users alike.
 */
#include "application/models/social/app_user.h"

#include "application/models/common/json_fields.h"

namespace vantrel {
namespace {

using detail::JsonFields;

// What the client keeps of a user's texts (the record is shown, cached and stored in the
// keyring as `me`): a long name is cut, an over-long link or label is not kept at all.
constexpr std::size_t kMaxDisplayNameBytes = 256;
constexpr std::size_t kMaxUserTextBytes = 4096;

std::optional<std::string> bounded(std::optional<std::string> text) {
  if (text && text->size() > kMaxUserTextBytes) return std::nullopt;
  return text;
}

// A replaced role becomes "user", so an over-long one never counts as administrator.
std::string boundedOr(std::string text, std::string_view fallback) {
  return text.size() > kMaxUserTextBytes ? std::string(fallback) : text;
}

AppUser read(const JsonFields& f) {
  AppUser u;
  u.id = f.requireText("id");
  // The id has no fallback: a cut or empty one would no longer identify this user, so it is
  // reported as a format error.
  if (u.id.size() > kMaxUserTextBytes) f.formatError("id", "too long");
  u.email = boundedOr(f.textOr("email", ""), "");
  u.displayName = f.textOr("displayName", "?");
  detail::capUtf8(u.displayName, kMaxDisplayNameBytes);
  u.role = boundedOr(f.textOr("role", "user"), "user");
  u.isBot = f.boolOr("isBot", false);
  u.isActive = f.boolOr("isActive", true);
  u.isFounder = f.boolOr("isFounder", false);
  u.avatarUrl = bounded(f.optText("avatarUrl"));
  u.lastSeenAt = f.lenientTime("lastSeenAt");
  u.lastClientLabel = bounded(f.optText("lastClientLabel"));
  u.online = f.boolOr("online", false);
  u.batteryPercent = f.optWhole("batteryPercent");
  u.batteryCharging = f.boolOr("batteryCharging", false);
  u.inCar = f.boolOr("inCar", false);
  u.altitudeMeters = f.optRounded("altitudeMeters");
  u.speedKmh = f.optRounded("speedKmh");
  u.voiceSex = bounded(f.optText("voiceSex"));
  u.birthday = bounded(f.optText("birthday"));
  return u;
}

void applyPresence(AppUser& u, bool online, const AppUser::PresenceChanges& c) {
  u.online = online;
  // With neither a clear flag nor a new time, the old last-seen time stays.
  if (c.clearLastSeenAt)
    u.lastSeenAt.reset();
  else if (c.lastSeenAt)
    u.lastSeenAt = c.lastSeenAt;
  if (c.clearBattery) {
    u.batteryPercent.reset();
    u.batteryCharging = false;
  }
  if (c.clearInCar) u.inCar = false;
  // Clearing cascades from car to altitude to speed. With inCar true, altitude 120 and speed 80,
  // clearAltitude removes both numbers but leaves inCar true, while clearSpeed removes only the
  // 80.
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
  // Takes over the texts instead of copying them; the source user must not be read for its values
  // afterwards.
  AppUser u = std::move(*this);
  applyPresence(u, online, changes);
  return u;
}

nlohmann::ordered_json AppUser::toJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  auto put = [&j](const char* key, const auto& v) {
    // Tests presence, not value: a battery at 0 percent is still written, and an absent one leaves
    // no key.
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
