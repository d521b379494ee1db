/*
 * Fills, reads and empties the server's single slot for a transfer-code picture with POST, GET and
 * DELETE on one path. A download first fetches the status, then follows the image URL it names,
 * and tests the expiry both before and after that transfer. Each call looks the client up in the
 * container again, so it uses whichever one is current and throws StateError when there is none.
 */
#include "application/e2e/portability/link_vault_service.h"

#include "application/core/data/state_inputs.h"
#include "application/core/errors/app_errors.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/socket_service.h"
#include "application/e2e/sync/e2e_sync_feature.h"

namespace vantrel {

using e2ecrypto::Bytes;
using nlohmann::json;
using platform::Task;

namespace {

std::shared_ptr<ApiClient> apiOf(platform::state::ProviderContainer& container) {
  auto a = container.read(apiClientInputProvider);
  if (!a) throw StateError("Not signed in");
  return a;
}

// A missing key and an explicit null both mean none, so the caller needs no separate case for
// them.
std::optional<std::string> optText(const json& body, const char* key) {
  const auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::nullopt;
  return it->get<std::string>();  // another type is the caller's type error
}

}  // namespace

E2eLinkVaultStatus e2eLinkVaultStatusFromJson(const json& body, Timestamp now) {
  if (!body.is_object()) return kInactiveLinkVaultStatus;
  const auto active = body.find("active");
  if (active == body.end() || !active->is_boolean() || !active->get<bool>()) return kInactiveLinkVaultStatus;
  E2eLinkVaultStatus out;
  out.active = true;
  if (const auto text = optText(body, "expiresAt")) out.expiresAt = parseIsoTimeInRange(*text);
  // An expiry equal to `now` already counts as past. The shared inactive value is returned instead
  // of `out`, so the result compares equal to kInactiveLinkVaultStatus and carries no old expiry.
  // A status without an expiry stays active.
  if (out.expiresAt && *out.expiresAt <= now) return kInactiveLinkVaultStatus;
  // Read last, so an expired status returns before the type of its imageUrl can raise an error.
  out.imageUrl = optText(body, "imageUrl");
  return out;
}

Task<void> E2eLinkVaultService::uploadPngIn(platform::state::ProviderContainer& c, Bytes png) {
  platform::http::MultipartBody body;
  body.parts.push_back({.name = "file", .fileName = "link-code.png", .contentType = "image/png",
                        .data = std::string(png.begin(), png.end()), .filePath = {}});
  auto t = apiOf(c)->http().postMultipart(kPath, std::move(body));
  co_await std::move(t);
}

Task<E2eLinkVaultStatus> E2eLinkVaultService::fetchStatusIn(platform::state::ProviderContainer& c) {
  auto t = apiOf(c)->http().get(kPath);
  const auto res = co_await std::move(t);
  // The clock is read after the response has arrived, so time spent on the request counts towards
  // the expiry. It is this device's clock, and a wrong one shifts the result.
  co_return e2eLinkVaultStatusFromJson(res.data, nowTimestamp());
}

Task<std::optional<Bytes>> E2eLinkVaultService::downloadActivePngIn(platform::state::ProviderContainer& c) {
  auto s = fetchStatusIn(c);
  const auto status = co_await std::move(s);
  if (!status.active || !status.imageUrl) co_return std::nullopt;
  platform::http::RequestOptions options;
  // The picture is taken from the raw `res.body`, not from the parsed `res.data` that the status
  // call uses.
  options.responseType = platform::http::ResponseType::bytes;
  // The client's interceptor gives the bearer to the server's origin only, whatever the URL.
  auto t = apiOf(c)->http().get(*status.imageUrl, std::move(options));
  const auto res = co_await std::move(t);
  if (res.body.empty()) co_return std::nullopt;
  // A picture that outlived its expiry on the way is not handed on.
  if (status.expiresAt && *status.expiresAt <= nowTimestamp()) co_return std::nullopt;
  co_return Bytes(res.body.begin(), res.body.end());
}

Task<void> E2eLinkVaultService::clearIn(platform::state::ProviderContainer& c) {
  auto t = apiOf(c)->http().del(kPath);
  co_await std::move(t);
}

platform::Stream<json> E2eLinkVaultService::onChanged() {
  // The socket is read once, at the call. A stream obtained while there is none is not tied to a
  // later connection, so the caller has to call again.
  auto socket = container_.read(socketProvider);
  if (!socket) return {};
  return socket->events(kE2eLinkVaultChanged);
}

}  // namespace vantrel
