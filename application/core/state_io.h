#pragma once
// Small helpers the shared list states use to reach the REST client and the local database
// through their input slots.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

class ApiClient;
class LocalDb;

// The session's REST client; StateError "Not signed in" while there is none.
std::shared_ptr<ApiClient> requireApi(platform::state::Ref& ref);
std::shared_ptr<LocalDb> localDbOf(platform::state::Ref& ref);

// The value at `key` of a response body, which must be a list (ParseError otherwise).
nlohmann::json& requireList(nlohmann::json& body, const char* key, const char* what);

// LocalDb calls that treat "no database" as the closed store: nothing loaded, nothing saved.
platform::Task<std::optional<std::vector<nlohmann::json>>> loadSnapshotFrom(std::shared_ptr<LocalDb> db,
                                                                            std::string key);
platform::Task<void> saveSnapshotTo(std::shared_ptr<LocalDb> db, std::string key, std::vector<nlohmann::json> list);

}  // namespace vantrel
