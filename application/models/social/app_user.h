#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "application/models/common/json_time.h"

namespace vantrel {

// A user of the server with the presence details the realtime connection keeps current.
// A plain value: see README.md.
struct AppUser {
  std::string id;
  std::string email;
  std::string displayName = "?";
  std::string role = "user";  // "admin" for administrators
  bool isBot = false;
  bool isActive = true;
  bool isFounder = false;
  std::optional<std::string> avatarUrl;
  std::optional<Timestamp> lastSeenAt;  // lenient
  std::optional<std::string> lastClientLabel;
  bool online = false;
  std::optional<std::int64_t> batteryPercent;  // must be a whole number on the wire
  bool batteryCharging = false;
  bool inCar = false;
  std::optional<std::int64_t> altitudeMeters;  // numbers rounded, halves away from zero
  std::optional<std::int64_t> speedKmh;
  std::optional<std::string> voiceSex;  // "female", "male" or none
  std::optional<std::string> birthday;  // as the server gives it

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
  // The snapshot form: every field in declaration order, absent when none; fromJson reads it back.
  nlohmann::ordered_json toJson() const;

  AppUser copyWith(bool online, const PresenceChanges& changes) const&;
  AppUser copyWith(bool online, const PresenceChanges& changes) &&;
  AppUser copyWith(bool online) const& { return copyWith(online, PresenceChanges{}); }
  AppUser copyWith(bool online) && { return std::move(*this).copyWith(online, PresenceChanges{}); }

  bool isAdmin() const { return role == "admin"; }
};

}  // namespace vantrel
