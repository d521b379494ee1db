#pragma once
// The rollback record of the build that was installed before an update.
#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace vantrel {

struct StoredInstallRelease {
  int64_t buildNumber = 0;
  std::string label;

  // A row of `app_update_previous` keyed by column name; throws when `platform`, `version`,
  // `label` are not text or `buildNumber`, `savedAtMs` are not integers.
  static StoredInstallRelease fromRow(const nlohmann::json& row);
  bool operator==(const StoredInstallRelease&) const = default;
};

}  // namespace vantrel
