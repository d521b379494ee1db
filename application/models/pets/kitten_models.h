#pragma once
// The tracked pets the server relays, and the zones they are placed in.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/common/json_time.h"

namespace vantrel {

// A finite JSON number; anything else (a string of digits, infinity, null) gives none.
std::optional<double> kittenFiniteCoord(const nlohmann::json& v);

struct TractivePet {
  std::string id;  // "petId" when "id" is missing
  std::string trackerId;
  std::string name = "Pet";
  std::optional<std::string> displayName;
  std::optional<double> lat, lng;        // the server's smoothed position
  std::optional<double> rawLat, rawLng;  // the last GPS fix
  std::optional<Timestamp> lastUpdateAt;  // the last position fix
  std::optional<Timestamp> lastSyncedAt;  // the tracker's last report to its service
  std::string activityState = "active";
  std::optional<std::string> zoneId, zoneName;
  bool liveActive = false;
  std::optional<std::string> liveRequestedByName;
  std::optional<std::string> customAvatarUrl, tractiveProfilePictureId;
  std::optional<int> batteryPercent;
  std::optional<double> speed;
  std::optional<bool> trackerOnline;
  std::optional<std::string> trackerStatus, trackerState;
  std::optional<std::string> trackerModelNumber, trackerHwEdition;  // pick the tracker's picture
  std::optional<bool> trackerCharging;
  std::optional<double> dailyWalkMeters;  // metres walked on dailyWalkDay
  std::optional<std::string> dailyWalkDay;
  bool supportsVitals = false;
  std::optional<int> heartRateBpm, respiratoryRateRpm;
  std::optional<std::string> heartRateStatus, respiratoryRateStatus;
  std::optional<int> heartRangeLower, heartRangeUpper, respiratoryRangeLower, respiratoryRangeUpper;
  std::optional<Timestamp> vitalsFetchedAt;
  bool operator==(const TractivePet&) const = default;

  static TractivePet fromJson(const nlohmann::json& j);
  // Always id, trackerId, name, activityState, liveActive and supportsVitals; the rest when set.
  nlohmann::json toJson() const;
  // The name to show: the display name when set, else the name.
  std::string shownName() const;
  // Either rate's status is a non-empty text.
  bool hasVitalsStatus() const;
  bool isVitalsBaselineCalculating() const;
  // Vitals are worth a line: the tracker measures them and there is a reading or a status.
  bool showVitalsUi() const;
};

struct GeoPoint {
  double lat = 0, lng = 0;
  bool operator==(const GeoPoint&) const = default;
  nlohmann::json toJson() const { return {{"lat", lat}, {"lng", lng}}; }
};

struct GeofenceZone {
  std::string id;  // "_id", else "id", else "name"
  std::string name;
  std::string type = "neutral";  // "safe", "danger", "label" or "neutral"
  std::vector<GeoPoint> polygon;  // corners with finite coordinates, in order
  bool enabled = true;
  bool readOnly = false;
  std::optional<std::string> color;
  bool operator==(const GeofenceZone&) const = default;

  static GeofenceZone fromJson(const nlohmann::json& j);
  // Always id, name, type, polygon, enabled and readOnly; color when set.
  nlohmann::json toJson() const;
};

}  // namespace vantrel
