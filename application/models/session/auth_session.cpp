/*
 * Builds a session record from JSON through one shared reader. The two fromJson overloads differ
 * only in the flag they pass with the object.
 */
#include "application/models/session/auth_session.h"

#include "application/models/common/json_fields.h"

namespace vantrel {
namespace {

AuthSession read(const detail::JsonFields& f) {
  AuthSession s;
  s.id = f.requireText("id");
  s.deviceLabel = f.textOr("deviceLabel", "Unknown device");
  s.platform = f.textOr("platform", "unknown");
  auto label = f.textOr("clientLabel", "");
  auto trimmed = detail::trimmed(label);
  // Moves the label when trimming removed nothing; otherwise copies just the trimmed part.
  s.clientLabel = trimmed.size() == label.size() ? std::move(label) : std::string(trimmed);
  s.lastSeenAt = f.strictTime("lastSeenAt");
  // The result is dropped: createdAt is read but not kept in the session.
  f.strictTime("createdAt");
  s.current = f.boolOr("current", false);
  return s;
}

}  // namespace

AuthSession AuthSession::fromJson(const nlohmann::json& j) { return read({j, "AuthSession", false}); }
AuthSession AuthSession::fromJson(nlohmann::json&& j) { return read({j, "AuthSession", true}); }

}  // namespace vantrel
