/*
 * Parses a contact connection together with the other user's nested record, through a read shared
 * by both fromJson overloads.
 */
#include "application/models/social/user_connection.h"

#include "application/models/common/json_fields.h"

namespace vantrel {
namespace {

UserConnection read(const detail::JsonFields& f) {
  UserConnection c;
  c.id = f.requireText("id");
  f.requireText("requesterId");
  f.requireText("targetId");
  auto status = f.optText("status");
  auto displayStatus = f.optText("displayStatus");
  // Only an absent status falls through; an empty text counts as given. With neither field present
  // the result is "pending", which isIncoming depends on.
  c.status = status ? std::move(*status) : displayStatus ? std::move(*displayStatus) : "pending";
  c.direction = f.textOr("direction", "outgoing");
  const auto* other = f.find("otherUser");
  // This call must not return, because the next line dereferences `other`.
  if (!other) f.missing("otherUser", "an object");
  if (!other->is_object()) f.typeError("otherUser", "an object", *other);
  c.otherUser = f.nested<AppUser>(*other);
  f.strictTime("createdAt");
  return c;
}

}  // namespace

UserConnection UserConnection::fromJson(const nlohmann::json& j) { return read({j, "UserConnection", false}); }
UserConnection UserConnection::fromJson(nlohmann::json&& j) { return read({j, "UserConnection", true}); }

}  // namespace vantrel
