#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "application/models/common/json_time.h"
#include "application/models/common/optional_box.h"

namespace vantrel {

// A user of the server with the presence details the realtime connection keeps current.
// A plain value: see README.md.
struct AppUser {
  std::string id;
  std::string email;
  std::string displayName = "?";
  std::string role = "user";  // "admin" for administrators
  // Texts most users leave empty are a pointer wide; the flags sit together to pack.
  OptionalText avatarUrl;
  OptionalText lastClientLabel;
  OptionalText voiceSex;  // "female", "male" or none
  OptionalText birthday;  // as the server gives it
  std::optional<Timestamp> lastSeenAt;  // lenient
  std::optional<std::int64_t> batteryPercent;  // must be a whole number on the wire
  std::optional<std::int64_t> altitudeMeters;  // numbers rounded, halves away from zero
  std::optional<std::int64_t> speedKmh;
  bool isBot = false;
  bool isActive = true;
  bool isFounder = false;
  bool online = false;
  bool batteryCharging = false;
  bool inCar = false;

  // The presence changes of copyWith besides `online`, which is always given.
  struct PresenceChanges {
    std::optional<Timestamp> lastSeenAt;
    bool clearLastSeenAt = false;  // wins over lastSeenAt
    bool clearBattery = false;     // battery percent and charging
    bool clearInCar = false;       // inCar, altitude and speed
    bool clearAltitude = false;    // altitude and speed
    bool clearSpeed = false;
  };

  static AppUser fromJson(const nlohmann::json& j);
  static AppUser fromJson(nlohmann::json&& j);
  // The snapshot form: every field in the wire's order, absent when none; fromJson reads it back.
  nlohmann::ordered_json toJson() const;

  AppUser copyWith(bool online, const PresenceChanges& changes) const&;
  AppUser copyWith(bool online, const PresenceChanges& changes) &&;
  AppUser copyWith(bool online) const& { return copyWith(online, PresenceChanges{}); }
  AppUser copyWith(bool online) && { return std::move(*this).copyWith(online, PresenceChanges{}); }

  bool isAdmin() const { return role == "admin"; }
};

}  // namespace vantrel
