#pragma once
// Shared by the vault notifier's files: REST helpers that tell an HTTP status apart, and the
// debug-console line of a background failure.
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform/http/request.h"

namespace vantrel {

class ApiClient;

namespace vaultdetail {

// The HTTP status of a failed REST call, none for a failure without an answer or another error.
std::optional<int> httpStatus(const std::exception_ptr& e);
bool isHttpFailure(const std::exception_ptr& e);
// "PersonalVault <what><error>" on the debug console.
void logVault(const std::string& what, const std::exception_ptr& e);
void logVaultLine(const std::string& line);
std::int64_t nowMs();

// A vault REST call: let through while the transport is paused.
platform::Task<platform::http::Response> vaultGet(std::shared_ptr<ApiClient> api, std::string path,
                                                  std::vector<std::pair<std::string, std::string>> query = {});
platform::Task<platform::http::Response> vaultPut(std::shared_ptr<ApiClient> api, std::string path,
                                                  nlohmann::ordered_json body);
platform::Task<platform::http::Response> vaultPost(std::shared_ptr<ApiClient> api, std::string path,
                                                   nlohmann::ordered_json body);
platform::Task<platform::http::Response> vaultDelete(std::shared_ptr<ApiClient> api, std::string path);
// DELETE that counts 404 as done.
platform::Task<void> vaultDeleteAllowing404(std::shared_ptr<ApiClient> api, std::string path);
// The path for one item ("/api/personal-vault/" and the id as one escaped segment).
std::string itemPath(const std::string& id);

}  // namespace vaultdetail
}  // namespace vantrel
