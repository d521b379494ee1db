#pragma once
// Small helpers the shared list states use to reach the REST client and the local database
// through their input slots.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/common/text_trim.h"
#include "platform/async/task.h"
#include "platform/http/request.h"
#include "platform/state/providers.h"

namespace vantrel {

class ApiClient;
class LocalDb;

// The session's REST client; StateError "Not signed in" while there is none.
std::shared_ptr<ApiClient> requireApi(platform::state::Ref& ref);
std::shared_ptr<LocalDb> localDbOf(platform::state::Ref& ref);

// REST calls through the client's pipeline. Plain functions, so the request options' default
// aggregate is never a temporary of a co_await expression (GCC 12 would destroy it twice).
platform::Task<platform::http::Response> apiGet(ApiClient& api, std::string path,
                                                std::vector<std::pair<std::string, std::string>> query = {});
// The same with the body left as bytes (`data` stays null on success), for a caller that parses
// a large answer on a worker; `maxBodyBytes` replaces the API's answer limit.
platform::Task<platform::http::Response> apiGetBytes(ApiClient& api, std::string path,
                                                     std::optional<std::size_t> maxBodyBytes = std::nullopt);
// The same with a successful answer's body written into `file` as it arrives (which must not
// exist yet; the caller removes it, after a failure too), never whole in memory; one announced
// shorter than `inMemoryBelow` bytes stays in `body` instead (then `bodyInFile` is false).
platform::Task<platform::http::Response> apiGetIntoFile(ApiClient& api, std::string path, std::string file,
                                                        std::optional<std::size_t> maxBodyBytes = std::nullopt,
                                                        std::size_t inMemoryBelow = 0);
platform::Task<platform::http::Response> apiPost(ApiClient& api, std::string path,
                                                 std::optional<nlohmann::json> body = std::nullopt);
// A JSON body sent with its keys in the order given (the plain form sorts them).
platform::Task<platform::http::Response> apiPostInOrder(ApiClient& api, std::string path,
                                                        const nlohmann::ordered_json& body);
// PUT with the body's keys in the order given.
platform::Task<platform::http::Response> apiPutInOrder(ApiClient& api, std::string path,
                                                       const nlohmann::ordered_json& body);
platform::Task<platform::http::Response> apiPatch(ApiClient& api, std::string path, nlohmann::json body);
platform::Task<platform::http::Response> apiDelete(ApiClient& api, std::string path);

// The value at `key` of a response body, which must be a list (ParseError otherwise).
nlohmann::json& requireList(nlohmann::json& body, const char* key, const char* what);

// Realtime payload readers: the text at `key` or none when the key is missing or null
// (std::invalid_argument naming "<event>.<key>" for any other type).
std::optional<std::string> payloadText(const nlohmann::json& payload, const char* event, const char* key);

// LocalDb calls that treat "no database" as the closed store: nothing loaded, nothing saved.
platform::Task<std::optional<std::vector<nlohmann::json>>> loadSnapshotFrom(std::shared_ptr<LocalDb> db,
                                                                            std::string key);
// `unlessClearedSince`: LocalDb::clearGeneration() taken before the list was fetched; a clear
// since (a sign-out) drops the save.
platform::Task<void> saveSnapshotTo(std::shared_ptr<LocalDb> db, std::string key, std::vector<nlohmann::json> list,
                                   std::optional<uint64_t> unlessClearedSince = std::nullopt);

}  // namespace vantrel
