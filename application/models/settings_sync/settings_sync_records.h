#pragma once
// What another device's settings bundle holds, read without trusting it: the account's snapshot
// as the server returns it, the bundle's known domains, and each value by the JSON type its
// setting takes. Applying the values is the settings owners' job, not this file's.
#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "application/models/common/json_time.h"

namespace vantrel {

inline constexpr int kSettingsSyncSchemaVersion = 1;
// The longest text value the apply takes (a choice's name, a voice id); a longer one is refused
// and its setting keeps the local value. Quick replies have their own limits.
inline constexpr std::size_t kSettingsSyncMaxNameBytes = 256;
// The domains in the bundle's order, which is also the order they are applied in.
inline constexpr const char* kSettingsSyncDomains[] = {"keyboard", "car",    "chat", "bubbleOutline", "wallpaperFit",
                                                       "layout",   "locale", "home", "readAloud",     "screenSecurity"};
// The characters of the uploading device's label that the page shows; a longer one is cut.
inline constexpr std::size_t kSettingsSyncDeviceLabelChars = 64;

struct SettingsSyncSnapshot {
  Timestamp updatedAt;
  std::string sourceDeviceLabel;  // never empty
  nlohmann::json payload = nlohmann::json::object();

  // A missing or unreadable `updatedAt` is now; a blank label "Unknown device", a long one its
  // first kSettingsSyncDeviceLabelChars characters and "…"; a payload that is not an object an
  // empty one. Throws std::invalid_argument when `schemaVersion` is present but
  // no number, or `sourceDeviceLabel` present but no text.
  static SettingsSyncSnapshot fromJson(const nlohmann::json& j);
  bool operator==(const SettingsSyncSnapshot&) const = default;
};

// The ten known domains of `bundle`: objects copied, strings, numbers and booleans as they are;
// empty when `domains` is not an object.
nlohmann::json settingsSyncDomainsFromPayload(const nlohmann::json& bundle);

// A member's value when it has the JSON type its setting takes; none otherwise (missing or of
// another type: that setting stays as it is). A text over kSettingsSyncMaxNameBytes is refused
// like one of the wrong type.
std::optional<bool> settingsSyncBoolAt(const nlohmann::json& domain, const char* key);
std::optional<std::string> settingsSyncTextAt(const nlohmann::json& domain, const char* key);
std::optional<double> settingsSyncNumberAt(const nlohmann::json& domain, const char* key);

}  // namespace vantrel
