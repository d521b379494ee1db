#pragma once
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "application/models/common/json_time.h"

namespace vantrel {

// The user's settings for sharing a coarse location with the assistant. A plain value.
struct OrlaineLocationPeekSettings {
  bool enabled = true;
  std::optional<std::string> placeLabel;
  std::optional<Timestamp> lastSyncedAt;  // lenient

  static OrlaineLocationPeekSettings fromJson(const nlohmann::json& j);
  static OrlaineLocationPeekSettings fromJson(nlohmann::json&& j);
};

}  // namespace vantrel
