#pragma once
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace vantrel {

// The connection status with one user. A plain value: see README.md.
struct LinkState {
  std::string status = "none";  // "none", "pending_incoming", "pending_outgoing", "declined", ...
  bool connected = false;       // the two users may chat
  std::optional<std::string> connectionId;

  static LinkState fromJson(const nlohmann::json& j);
  static LinkState fromJson(nlohmann::json&& j);
};

}  // namespace vantrel
