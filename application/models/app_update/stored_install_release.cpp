#include "application/models/app_update/stored_install_release.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace vantrel {

namespace {

const nlohmann::json& column(const nlohmann::json& row, const char* name, bool integer) {
  auto it = row.find(name);
  if (it == row.end() || (integer ? !it->is_number_integer() : !it->is_string()))
    throw std::invalid_argument(std::string("StoredInstallRelease: bad column ") + name);
  return *it;
}

}  // namespace

StoredInstallRelease StoredInstallRelease::fromRow(const nlohmann::json& row) {
  column(row, "platform", false);
  column(row, "version", false);
  column(row, "savedAtMs", true);
  StoredInstallRelease r;
  r.buildNumber = column(row, "buildNumber", true).get<int64_t>();
  r.label = column(row, "label", false).get<std::string>();
  return r;
}

}  // namespace vantrel
