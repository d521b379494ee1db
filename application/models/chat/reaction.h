#pragma once
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace vantrel {

// One user's reaction on a message. A plain value: see README.md.
struct Reaction {
  std::string userId;
  std::string emoji;

  // Requires text `userId` and `emoji`; an `at` key must be text or null and is not kept.
  static Reaction fromJson(const nlohmann::json& j);
  static Reaction fromJson(nlohmann::json&& j);
  nlohmann::ordered_json toJson() const;  // userId, emoji
};

}  // namespace vantrel
