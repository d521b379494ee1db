/*
 * Sends the vault's REST requests and sorts their failures. The four verb helpers start from
 * vaultOptions, so they share one set of flags, and the two with a body go through jsonRequest.
 * They are coroutines that take the client as a shared_ptr by value, which keeps it alive until
 * the response arrives. Failures travel as exceptions, which httpStatus and isHttpFailure inspect
 * from a stored exception_ptr.
 */
#include "application/core/vault/personal_vault_internal.h"

#include <glib.h>

#include <chrono>

#include "application/core/transport/api_client.h"
#include "platform/async/main_context.h"
#include "platform/http/client.h"

namespace vantrel::vaultdetail {

using platform::Task;
using platform::http::Response;

// An exception_ptr reveals its type only by being rethrown, so `e` must not be null. Exceptions
// other than RequestFailure give nullopt.
std::optional<int> httpStatus(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const platform::http::RequestFailure& f) {
    return f.status();
  } catch (...) {
    return std::nullopt;
  }
}

bool isHttpFailure(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const platform::http::RequestFailure&) {
    return true;
  } catch (...) {
    return false;
  }
}


// The line is passed as an argument, not as the format, so a '%' in an error text is printed
// literally.
void logVaultLine(const std::string& line) { g_message("%s", line.c_str()); }

void logVault(const std::string& what, const std::exception_ptr& e) { logVaultLine("PersonalVault " + what + platform::describeException(e)); }

// Wall-clock time, which can jump when the system clock is set, so it suits timestamps better than
// measuring durations.
std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

namespace {
platform::http::RequestOptions vaultOptions() {
  platform::http::RequestOptions o;
  o.extras["allowWhenPaused"] = true;
  return o;
}

platform::http::Request jsonRequest(ApiClient& api, platform::http::Method m, std::string path,
                                    const nlohmann::ordered_json& body) {
  auto r = api.http().makeRequest(m, std::move(path), vaultOptions());
  // The body is serialised at once and owned by the request, so `body` need not outlive this call.
  r.rawBody = std::make_shared<const std::string>(body.dump());
  r.headers["Content-Type"] = "application/json";
  return r;
}
}  // namespace

Task<Response> vaultGet(std::shared_ptr<ApiClient> api, std::string path,
                        std::vector<std::pair<std::string, std::string>> query) {
  auto o = vaultOptions();
  o.query = std::move(query);
  co_return co_await api->http().get(std::move(path), std::move(o));
}

Task<Response> vaultPut(std::shared_ptr<ApiClient> api, std::string path, nlohmann::ordered_json body) {
  auto request = jsonRequest(*api, platform::http::Method::put, std::move(path), body);
  co_return co_await api->http().send(std::move(request));
}

Task<Response> vaultPost(std::shared_ptr<ApiClient> api, std::string path, nlohmann::ordered_json body) {
  auto request = jsonRequest(*api, platform::http::Method::post, std::move(path), body);
  co_return co_await api->http().send(std::move(request));
}

Task<Response> vaultDelete(std::shared_ptr<ApiClient> api, std::string path) {
  auto options = vaultOptions();
  co_return co_await api->http().del(std::move(path), std::move(options));
}

Task<void> vaultDeleteAllowing404(std::shared_ptr<ApiClient> api, std::string path) {
  try {
    co_await vaultDelete(api, std::move(path));
  } catch (...) {
    // A 404 means the item is already gone, so deleting twice succeeds. A failure without a status
    // compares unequal to 404 and is rethrown unchanged, as is a 500.
    if (httpStatus(std::current_exception()) != 404) throw;
  }
}

std::string itemPath(const std::string& id) { return "/api/personal-vault/" + platform::http::pathSegment(id); }

}  // namespace vantrel::vaultdetail
