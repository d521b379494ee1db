/*
 * Builds a location peek entry from JSON through one reader that both overloads share, passing
 * false for a const source and true for an expiring one.
 */
#include "application/models/location/orlaine_location_peek_entry.h"

#include "application/models/common/json_fields.h"

namespace vantrel {
namespace {

OrlaineLocationPeekEntry read(const detail::JsonFields& f) {
  OrlaineLocationPeekEntry e;
  e.id = f.requireText("id");
  // The fallback repeats the struct's default for `purpose`; change both together.
  e.purpose = f.textOr("purpose", "sync");
  e.placeLabel = f.textOr("placeLabel", "");
  e.peekedAt = f.strictTime("peekedAt");
  return e;
}

}  // namespace

OrlaineLocationPeekEntry OrlaineLocationPeekEntry::fromJson(const nlohmann::json& j) {
  return read({j, "OrlaineLocationPeekEntry", false});
}
OrlaineLocationPeekEntry OrlaineLocationPeekEntry::fromJson(nlohmann::json&& j) {
  return read({j, "OrlaineLocationPeekEntry", true});
}

}  // namespace vantrel
