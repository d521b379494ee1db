#include "application/core/pet_health/vetrane_service.h"

#include "application/core/data/state_io.h"
#include "application/core/transport/api_client.h"
#include "application/models/common/parse_error.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

std::string vetraneServerOrigin() {
  return platform::prefs::Preferences::instance().getString("vetrane_server_origin").value_or("");
}

platform::Task<VetraneStatus> VetraneService::getStatus() {
  auto api = api_;
  auto call = apiGet(*api, "/api/vetrane/status");
  const auto res = co_await std::move(call);
  co_return VetraneStatus::fromJson(res.data);
}

platform::Task<std::vector<VetraneWeightDiff>> VetraneService::getWeightDiffs() {
  auto api = api_;
  auto call = apiGet(*api, "/api/vetrane/weight-diffs");
  const auto res = co_await std::move(call);
  if (!res.data.is_object()) throw ParseError(ParseError::Kind::type, "weight-diffs", "", "not an object");
  std::vector<VetraneWeightDiff> out;
  const auto it = res.data.find("diffs");
  if (it == res.data.end() || it->is_null()) co_return out;
  if (!it->is_array()) throw ParseError(ParseError::Kind::type, "weight-diffs", "diffs", "not a list");
  const auto origin = vetraneServerOrigin();
  for (const auto& d : *it) out.push_back(VetraneWeightDiff::fromJson(d, origin));
  co_return out;
}

}  // namespace vantrel
