#pragma once
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "application/models/common/json_time.h"

namespace vantrel {

// One signed-in device of the account. A plain value: see README.md.
struct AuthSession {
  std::string id;
  std::string deviceLabel = "Unknown device";
  std::string platform = "unknown";
  std::string clientLabel;  // trimmed of surrounding white space
  Timestamp lastSeenAt;
  bool current = false;  // the session of the device asking

  // `lastSeenAt` and `createdAt` are strict times; `createdAt` is checked but not kept.
  static AuthSession fromJson(const nlohmann::json& j);
  static AuthSession fromJson(nlohmann::json&& j);
};

}  // namespace vantrel
