#pragma once
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "application/models/common/json_time.h"

namespace vantrel {

// One time the assistant looked at the user's coarse location. A plain value.
struct OrlaineLocationPeekEntry {
  std::string id;
  std::string purpose = "sync";
  std::string placeLabel;
  Timestamp peekedAt;  // strict

  static OrlaineLocationPeekEntry fromJson(const nlohmann::json& j);
  static OrlaineLocationPeekEntry fromJson(nlohmann::json&& j);
};

}  // namespace vantrel
