/*
 * Wraps the REST client and the local database so that list states need not build requests or
 * check for a missing store themselves. A caller takes the client from requireApi(), awaits one of
 * the api calls, and checks the answer's shape with requireList(). The snapshot pair opens the
 * database before each use and does nothing without one. The request helpers are not coroutines:
 * they build the request and hand back the client's own task.
 */
#include "application/core/data/state_io.h"

#include <memory>
#include <stdexcept>

#include "application/core/transport/api_client.h"
#include "application/core/errors/app_errors.h"
#include "application/core/local_db/local_db.h"
#include "application/core/data/state_inputs.h"
#include "application/models/common/parse_error.h"
#include "platform/http/download_sink.h"

namespace vantrel {

std::shared_ptr<ApiClient> requireApi(platform::state::Ref& ref) {
  auto api = ref.read(apiClientInputProvider);
  // Callers dereference the result directly, so a missing client has to end here as an exception
  // and not as a null pointer.
  if (!api) throw StateError("Not signed in");
  return api;
}

std::shared_ptr<LocalDb> localDbOf(platform::state::Ref& ref) { return ref.read(localDbInputProvider); }

platform::Task<platform::http::Response> apiGet(ApiClient& api, std::string path,
                                                std::vector<std::pair<std::string, std::string>> query) {
  platform::http::RequestOptions options;
  options.query = std::move(query);
  return api.http().get(std::move(path), std::move(options));
}

platform::Task<platform::http::Response> apiGetBytes(ApiClient& api, std::string path,
                                                     std::optional<std::size_t> maxBodyBytes) {
  platform::http::RequestOptions options;
  options.responseType = platform::http::ResponseType::bytes;
  options.maxBodyBytes = maxBodyBytes;
  return api.http().get(std::move(path), std::move(options));
}

platform::Task<platform::http::Response> apiGetIntoFile(ApiClient& api, std::string path, std::string file,
                                                        std::optional<std::size_t> maxBodyBytes,
                                                        std::size_t inMemoryBelow) {
  platform::http::RequestOptions options;
  options.responseType = platform::http::ResponseType::bytes;
  options.maxBodyBytes = maxBodyBytes;
  options.extras[platform::http::kBodyFileExtra] = std::move(file);
  // With 0 the extra is left out altogether, so no size threshold is passed along with the
  // request.
  if (inMemoryBelow > 0) options.extras[platform::http::kBodyFileFromExtra] = inMemoryBelow;
  return api.http().get(std::move(path), std::move(options));
}

platform::Task<platform::http::Response> apiPost(ApiClient& api, std::string path, std::optional<nlohmann::json> body) {
  return api.http().post(std::move(path), std::move(body));
}

platform::Task<platform::http::Response> apiPostInOrder(ApiClient& api, std::string path,
                                                        const nlohmann::ordered_json& body) {
  // The body is serialised here because nlohmann::json keeps object keys sorted while ordered_json
  // keeps insertion order: {"b":1,"a":2} goes out as written, not as {"a":2,"b":1}.
  auto r = api.http().makeRequest(platform::http::Method::post, std::move(path), {});
  r.rawBody = std::make_shared<const std::string>(body.dump());
  // The body is handed over as ready-made text, so its type is stated here by hand.
  r.headers["Content-Type"] = "application/json";
  return api.http().send(std::move(r));
}

platform::Task<platform::http::Response> apiPutInOrder(ApiClient& api, std::string path,
                                                       const nlohmann::ordered_json& body) {
  // As in apiPostInOrder(), dump() runs on the ordered form; converting it to plain json first
  // would sort the keys.
  auto r = api.http().makeRequest(platform::http::Method::put, std::move(path), {});
  r.rawBody = std::make_shared<const std::string>(body.dump());
  r.headers["Content-Type"] = "application/json";
  return api.http().send(std::move(r));
}

platform::Task<platform::http::Response> apiPatch(ApiClient& api, std::string path, nlohmann::json body) {
  return api.http().patch(std::move(path), std::move(body));
}

platform::Task<platform::http::Response> apiDelete(ApiClient& api, std::string path) {
  return api.http().del(std::move(path));
}

// The result refers into `body`, so `body` must outlive it, and moving from the result empties
// that part of `body`.
nlohmann::json& requireList(nlohmann::json& body, const char* key, const char* what) {
  // The order of the tests matters: operator[] on a non-const object would insert a null under a
  // missing key, so contains() comes first.
  if (!body.is_object() || !body.contains(key) || !body[key].is_array()) {
    throw ParseError(ParseError::Kind::type, what, key, "not a list");
  }
  return body[key];
}

// `db` is taken by value, so the coroutine frame shares ownership of the database until the load
// has finished.
platform::Task<std::optional<std::vector<nlohmann::json>>> loadSnapshotFrom(std::shared_ptr<LocalDb> db,
                                                                            std::string key) {
  // No database gives nullopt, which a caller can tell apart from a stored list that is empty.
  if (!db) co_return std::nullopt;
  co_await db->init();
  co_return co_await db->loadSnapshot(std::move(key));
}

platform::Task<void> saveSnapshotTo(std::shared_ptr<LocalDb> db, std::string key, std::vector<nlohmann::json> list,
                                   std::optional<uint64_t> unlessClearedSince) {
  if (!db) co_return;
  co_await db->init();  // opens the file unless it is open already
  co_await db->saveSnapshot(std::move(key), std::move(list), unlessClearedSince);
}

std::optional<std::string> payloadText(const nlohmann::json& p, const char* event, const char* key) {
  // operator[] on a const json requires the key to exist, so contains() has to be tested first. It
  // is also false for a payload that is not an object, which therefore reads as "no text".
  if (!p.contains(key) || p[key].is_null()) return std::nullopt;
  if (!p[key].is_string()) throw std::invalid_argument(std::string(event) + "." + key + " is not a text");
  return p[key].get<std::string>();
}

}  // namespace vantrel
