#pragma once
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "application/models/common/json_time.h"

namespace vantrel {

// A shared position or a live-location session. A plain value: see README.md.
struct LocationInfo {
  double lat = 0;  // a missing, non-numeric or non-finite value reads as 0
  double lng = 0;
  std::optional<std::string> label;
  std::optional<double> accuracy;
  std::optional<double> altitude;
  std::optional<double> speed;
  std::optional<double> heading;
  std::optional<std::string> capturedAt;  // kept as the text received
  bool isLive = false;                    // only the JSON value true sets it
  std::optional<std::string> sessionId;
  std::optional<Timestamp> expiresAt;  // lenient times: unparsable text gives none
  std::optional<Timestamp> endedAt;
  std::optional<Timestamp> updatedAt;

  static LocationInfo fromJson(const nlohmann::json& j);
  static LocationInfo fromJson(nlohmann::json&& j);

  // lat, lng; label, accuracy, altitude, speed, heading when present; isLive only when true;
  // sessionId, expiresAt, endedAt, updatedAt when present; capturedAt last.
  nlohmann::ordered_json toJson() const;

  // The live session is running at `now`.
  bool isLiveActive(Timestamp now) const;
  bool isLiveActive() const { return isLiveActive(nowTimestamp()); }

  // An end-to-end encrypted live location: the clear `shell` carries the session metadata, the
  // decrypted `inner` the position.
  static std::optional<LocationInfo> mergeE2eWireShell(const std::optional<LocationInfo>& shell,
                                                       const std::optional<LocationInfo>& inner);
};

}  // namespace vantrel
