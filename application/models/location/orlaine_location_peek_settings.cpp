/*
 * Builds the location peek settings from JSON through one reader that both overloads share,
 * passing false for a const source and true for an expiring one.
 */
#include "application/models/location/orlaine_location_peek_settings.h"

#include "application/models/common/json_fields.h"

namespace vantrel {
namespace {

OrlaineLocationPeekSettings read(const detail::JsonFields& f) {
  OrlaineLocationPeekSettings s;
  // Without the field, sharing counts as enabled, as in the struct's default; change both
  // together.
  s.enabled = f.boolOr("enabled", true);
  s.placeLabel = f.optText("placeLabel");
  s.lastSyncedAt = f.lenientTime("lastSyncedAt");
  return s;
}

}  // namespace

OrlaineLocationPeekSettings OrlaineLocationPeekSettings::fromJson(const nlohmann::json& j) {
  return read({j, "OrlaineLocationPeekSettings", false});
}
OrlaineLocationPeekSettings OrlaineLocationPeekSettings::fromJson(nlohmann::json&& j) {
  return read({j, "OrlaineLocationPeekSettings", true});
}

}  // namespace vantrel
