#pragma once
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "application/models/social/app_user.h"

namespace vantrel {

// A contact connection between the signed-in user and another user. A plain value: see README.md.
struct UserConnection {
  std::string id;
  std::string status = "pending";       // "pending", "accepted" or another server status
  std::string direction = "outgoing";   // "incoming" when the other user asked
  AppUser otherUser;

  // `status` falls back to `displayStatus`. Also requires text `requesterId` and `targetId` and a
  // strict `createdAt`, which are checked but not kept.
  static UserConnection fromJson(const nlohmann::json& j);
  static UserConnection fromJson(nlohmann::json&& j);

  bool isIncoming() const { return direction == "incoming" && status == "pending"; }
};

}  // namespace vantrel
