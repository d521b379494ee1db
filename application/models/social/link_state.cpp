/*
 * Reads the connection status with one user; both fromJson overloads share read, where a missing
 * status becomes "none" and a missing connected flag false.
 */
#include "application/models/social/link_state.h"

#include "application/models/common/json_fields.h"

namespace vantrel {
namespace {

LinkState read(const detail::JsonFields& f) {
  LinkState s;
  s.status = f.textOr("status", "none");
  s.connected = f.boolOr("connected", false);
  s.connectionId = f.optText("connectionId");
  return s;
}

}  // namespace

LinkState LinkState::fromJson(const nlohmann::json& j) { return read({j, "LinkState", false}); }
LinkState LinkState::fromJson(nlohmann::json&& j) { return read({j, "LinkState", true}); }

}  // namespace vantrel
