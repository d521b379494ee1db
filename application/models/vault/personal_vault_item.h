#pragma once
// One file of the personal vault: where its encrypted bytes lie, the nonces that open them, its
// times and local sync flags (PersonalVaultItem), and what the file is (PersonalVaultMeta).
// Other devices of the account read these JSON forms, so the keys and their order are fixed.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "application/models/common/json_time.h"

namespace vantrel {

struct PersonalVaultMeta {
  std::optional<std::string> mimeType;
  std::optional<std::string> name;
  std::optional<std::int64_t> size;
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
  std::optional<std::int64_t> durationMs;
  bool keepOffline = false;

  // Present fields only, then "keepOffline" always.
  nlohmann::ordered_json toJson() const;
  // A present value of the wrong kind (a real size, a numeric name) fails the parse.
  static PersonalVaultMeta fromJson(const nlohmann::json& j);
  PersonalVaultMeta copyWith(bool keepOffline) const;
  bool operator==(const PersonalVaultMeta&) const = default;
};

struct PersonalVaultItem {
  std::string id;
  std::string type;  // "image" or "video"
  std::string blobUrl;
  std::optional<std::string> thumbUrl;
  std::string blobNonce;  // standard base64 of 12 bytes
  std::optional<std::string> thumbNonce;
  PersonalVaultMeta meta;
  Timestamp createdAt{};
  std::int64_t updatedAtMs = 0;
  bool dirty = false;
  bool deleted = false;

  nlohmann::ordered_json toJson() const;
  static PersonalVaultItem fromJson(const nlohmann::json& j);
  // Every local change goes through here, so a changed item is always marked for the next push.
  PersonalVaultItem copyWith(std::int64_t updatedAtMs, std::optional<PersonalVaultMeta> meta = std::nullopt,
                             std::optional<bool> deleted = std::nullopt) const;
  bool operator==(const PersonalVaultItem&) const = default;
};

}  // namespace vantrel
