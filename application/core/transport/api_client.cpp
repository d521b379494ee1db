/*
 * Calls made through the shared client enter the interceptor, which stamps headers and limits on
 * the way out and decides on the way back whether a failure is retried, reported or passed on.
 * Token calls (refresh and logout) use a short-lived client without that interceptor, so a 401 on
 * them cannot start another refresh. Access and refresh token are shared state: the refresh writes
 * them, and later requests read them afresh when they leave. A client has to be configured before
 * use, as this sets the base URL and installs the interceptor. Signed media links are kept in a
 * bounded cache keyed by address without query.
 */
#include "application/core/transport/api_client.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>

#include "application/core/common/text_trim.h"
#include "application/core/transport/app_version.h"
#include "application/core/transport/media_urls.h"
#include "application/core/transport/server_config.h"
#include "application/core/diagnostics/device_issue_log.h"
#include "application/core/diagnostics/live_perf_monitor.h"
#include "application/models/common/json_time.h"
#include "platform/async/clock.h"
#include "platform/http/path_segment.h"
#include "platform/http/request.h"

namespace vantrel {

using platform::Task;
using platform::http::FailureKind;
using platform::http::Request;
using platform::http::RequestFailure;
using platform::http::Response;

namespace {

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// JSON keys in the order given, sent as a JSON body.
void setOrderedJsonBody(Request& r, const nlohmann::ordered_json& body) {
  // ordered_json keeps insertion order, where plain nlohmann::json would sort the keys, so the
  // text is dumped here and handed over as a raw body with its content type set by hand.
  r.rawBody = std::make_shared<const std::string>(body.dump());
  r.headers["Content-Type"] = "application/json";
}

// A multipart body can be sent only once; the retry builds a new one from the upload extras.
std::shared_ptr<platform::http::MultipartBody> rebuildMultipart(const Request& r) {
  // Returns null, meaning the upload cannot be repeated, when the extras name no file or the file
  // is by now missing, unreadable in size or empty. A blank upload name falls back to the last
  // path part: "/tmp/a/pic.jpg" gives "pic.jpg", and a path without a slash is used whole.
  auto path = platform::http::json::optString(r.extras, "uploadFilePath");
  if (!path || path->empty()) return nullptr;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(*path, ec)) return nullptr;
  const auto size = std::filesystem::file_size(*path, ec);
  if (ec || size == 0) return nullptr;
  std::string name = trimmedText(platform::http::json::optString(r.extras, "uploadFileName").value_or(""));
  if (name.empty()) name = path->substr(path->rfind('/') == std::string::npos ? 0 : path->rfind('/') + 1);
  return std::make_shared<platform::http::MultipartBody>(platform::http::MultipartBody::fromFile("file", *path, name));
}

// The options of a client of its own, for the calls about the tokens themselves: none of the
// shared client's bearer, pause gate, refresh or issue log.
platform::http::ClientOptions bareClientOptions(const std::string& baseUrl) {
  platform::http::ClientOptions options;
  options.baseUrl = baseUrl;
  // The limits are set on the client itself because applyRequestLimits is called from the
  // interceptor, which this client does not have.
  options.connectTimeout = ApiClient::kConnectTimeout;
  options.receiveTimeout = ApiClient::kReceiveTimeout;
  options.totalTimeout = ApiClient::kTotalTimeout;
  options.maxBodyBytes = ApiClient::kMaxAnswerBytes;
  options.headers["X-App-Version"] = appVersion();
  return options;
}

// The logout call with `bearer`: false when the server refuses the token, a failure otherwise.
Task<bool> postLogout(platform::http::Client& bare, std::string bearer) {
  Request r = bare.makeRequest(platform::http::Method::post, "/api/auth/logout", {});
  r.headers["Authorization"] = "Bearer " + bearer;
  setOrderedJsonBody(r, nlohmann::ordered_json::object());
  bool refused = false;
  try {
    auto sending = bare.send(std::move(r));
    co_await std::move(sending);
  } catch (const RequestFailure& f) {
    // A failure without any status also differs from 401 and is rethrown, so false strictly means
    // that the server answered and refused this bearer.
    if (f.status() != 401) throw;
    refused = true;
  }
  co_return !refused;
}

// Runs a callback that may be unset. A std::exception from it is logged and dropped, so that it
// cannot replace the request failure the interceptor is about to rethrow.
void safely(const std::function<void()>& fn) {
  if (!fn) return;
  try {
    fn();
  } catch (const std::exception& e) {
    g_warning("ApiClient callback failed: %s", e.what());
  }
}

}  // namespace

std::string toString(RefreshOutcome o) {
  switch (o) {
    case RefreshOutcome::success: return "RefreshOutcome.success";
    case RefreshOutcome::invalid: return "RefreshOutcome.invalid";
    case RefreshOutcome::transient: return "RefreshOutcome.transient";
  }
  // Reached only by a value outside the enumerators; it reads as transient, the outcome that does
  // not declare the session invalid.
  return "RefreshOutcome.transient";
}

class ApiInterceptor : public platform::http::Interceptor {
 public:
  // The client owns its HTTP client, which holds this interceptor; a shared pointer back would
  // form a cycle and keep all three alive. Each hook locks the weak pointer, and once the client
  // is gone requests pass unchanged and failures are rethrown as they came.
  explicit ApiInterceptor(std::weak_ptr<ApiClient> api) : api_(std::move(api)) {}

  Task<void> onRequest(Request& r) override {
    auto api = api_.lock();
    if (!api) co_return;
    if (api->isNetworkPaused && api->isNetworkPaused() && !ApiClient::isAllowedWhilePaused(r)) {
      // The mark must be set before the failure is built from the request, since onError reads it
      // from the failure's request to keep such refusals out of the issue log.
      r.extras["pausedReject"] = true;
      throw RequestFailure(r, std::nullopt, FailureKind::connectionError, "", "Network paused");
    }
    // The bearer goes to the server's own origin only, never to a host named in message data.
    if (api->accessToken_ && sameOrigin(r.fullUrl(), api->baseUrl_)) {
      r.headers["Authorization"] = "Bearer " + *api->accessToken_;
    }
    r.headers["X-App-Version"] = appVersion();
    ApiClient::applyRequestLimits(r);
    // Start mark in microseconds, carried in the request's own extras so that overlapping calls do
    // not mix their times. onResponse divides the difference by 1000: 250000 becomes 250 ms.
    r.extras["perfStartUs"] = static_cast<std::int64_t>(g_get_monotonic_time());
    co_return;
  }

  void onResponse(const Request& r, Response&) override {
    auto it = r.extras.find("perfStartUs");
    if (it != r.extras.end() && it->is_number_integer()) {
      LivePerfMonitor::recordApiMs((g_get_monotonic_time() - it->get<std::int64_t>()) / 1000);
    }
  }

  Task<Response> onError(RequestFailure f) override {
    auto api = api_.lock();
    if (!api) throw f;
    const auto status = f.status();
    // The cutoff is reported first and does not end the handling: the failure is still logged and
    // thrown to the caller below.
    if (status == 426 && api->onClientCutoff) {
      try {
        api->onClientCutoff(f);
      } catch (const std::exception& e) {
        g_warning("client cutoff callback failed: %s", e.what());
      }
    }
    const bool authPath = contains(f.request.path, "/api/auth/");
    // Each condition rules out a useless refresh: "retried" stops a second 401 from looping, auth
    // paths report on the tokens themselves, without a refresh token there is nothing to trade in,
    // and another origin's 401 says nothing about our bearer.
    if (status == 401 && !f.request.extraIsTrue("retried") && !authPath && api->refreshToken_ &&
        sameOrigin(f.request.fullUrl(), api->baseUrl_)) {
      auto refresh = api->tryRefresh();
      const RefreshOutcome outcome = co_await std::move(refresh);
      if (outcome == RefreshOutcome::success) {
        // The retry is a copy, so the original failure stays intact to be thrown if the second
        // attempt fails as well.
        Request retry = f.request;
        retry.extras["retried"] = true;
        retry.headers["Authorization"] = "Bearer " + api->accessToken_.value_or("");
        if (retry.multipart) {
          // The failed attempt has used up the body, so the copied pointer must be replaced before
          // sending.
          retry.multipart = rebuildMultipart(retry);
          if (!retry.multipart) {
            safely(api->onAuthInvalid);
            throw f;
          }
        }
        std::optional<Response> answer;
        try {
          auto resend = api->http_.send(std::move(retry));
          answer = co_await std::move(resend);
        } catch (const RequestFailure&) {
          // The first 401 is what the caller sees.
        }
        if (answer) co_return std::move(*answer);
      } else if (outcome == RefreshOutcome::invalid) {
        safely(api->onAuthInvalid);
      } else {
        // A refresh that failed for a passing reason leaves the session alone; only an outright
        // refusal reports the sign-in as invalid.
        safely(api->onTransientNetworkFailure);
      }
    } else if (!authPath && isTransientNetworkError(f)) {
      safely(api->onTransientNetworkFailure);
    }
    if (!f.request.extraIsTrue("pausedReject")) DeviceIssueLog::recordApiError(f);
    throw f;
  }

 private:
  std::weak_ptr<ApiClient> api_;
};

std::shared_ptr<ApiClient> ApiClient::create() { return std::shared_ptr<ApiClient>(new ApiClient()); }

void ApiClient::configure(std::optional<std::string> accessToken, std::optional<std::string> refreshToken) {
  // Request paths start with "/", so trailing slashes are cut from the base; one ending in "//"
  // loses both.
  baseUrl_ = serverBaseUrl();
  while (!baseUrl_.empty() && baseUrl_.back() == '/') baseUrl_.pop_back();
  accessToken_ = std::move(accessToken);
  refreshToken_ = std::move(refreshToken);
  auto& o = http_.options();
  o.baseUrl = baseUrl_;
  o.connectTimeout = kConnectTimeout;
  o.receiveTimeout = kReceiveTimeout;
  o.sendTimeout = std::chrono::milliseconds(0);
  // Without clearing first, each further configure would add one more interceptor and every hook
  // would run several times per request.
  http_.clearInterceptors();
  // weak_from_this yields a usable pointer only when a shared_ptr already owns the client, which
  // create() and the private constructor ensure.
  http_.addInterceptor(std::make_shared<ApiInterceptor>(weak_from_this()));
}

void ApiClient::applyRequestLimits(Request& r) {
  if (!r.totalTimeout) {
    if (r.multipart) {
      r.totalTimeout = kUploadTotalTimeout;
    } else {
      const auto receive = r.receiveTimeout.value_or(kReceiveTimeout);
      // A receive limit above the default gets the default added on top: 150000 ms for model calls
      // gives 180000 ms in total. At 30000 ms or less the total is the plain 60000 ms. Limits the
      // request already names are left as they are.
      r.totalTimeout = receive > kReceiveTimeout ? receive + kReceiveTimeout : kTotalTimeout;
    }
  }
  if (!r.maxBodyBytes) r.maxBodyBytes = kMaxAnswerBytes;
}

bool ApiClient::isAllowedWhilePaused(const Request& r) {
  if (r.extraIsTrue("allowWhenPaused")) return true;
  const std::string& p = r.path;
  const std::string me = "/api/auth/me";
  // Matches the whole path or its end, so a prefixed path passes too, but one with a query after
  // "me" does not. The length check comes first because the unsigned subtraction would wrap for a
  // shorter path and compare would throw.
  if (p == me || (p.size() >= me.size() && p.compare(p.size() - me.size(), me.size(), me) == 0)) return true;
  return contains(p, "/api/auth/refresh") || contains(p, "/api/personal-vault") || contains(p, "/api/media/upload") ||
         contains(p, "/api/media-bank");
}

std::map<std::string, std::string> ApiClient::authHeaders() const {
  if (!accessToken_) return {};
  return {{"Authorization", "Bearer " + *accessToken_}};
}

std::map<std::string, std::string> ApiClient::authHeadersFor(const std::string& url) const {
  if (!sameOrigin(url, baseUrl_) || platform::http::hasDotSegment(url)) return {};
  return authHeaders();
}

Task<RefreshOutcome> ApiClient::tryRefresh() {
  // Without a refresh token the answer is known at once, and no flight is started.
  if (!refreshToken_) return platform::readyTask(RefreshOutcome::invalid);
  // The lambda owns a share of the client, so client and flight outlive a caller that lets go
  // while the refresh is running.
  return refreshFlight_.run([self = shared_from_this()] { return runRefresh(self); });
}

Task<RefreshOutcome> ApiClient::runRefresh(std::shared_ptr<ApiClient> self) {
  platform::http::Client bare(bareClientOptions(self->baseUrl_));

  std::optional<Response> answer;
  // Sends at most twice: once with the held token and, if that is refused, once with a different
  // token from the secure store. storeAsked ends the loop on the second refusal.
  for (bool storeAsked = false;;) {
    // A copy of what is really sent, because the member may change while the call is suspended;
    // the stored token is compared with this copy below.
    const std::string sent = self->refreshToken_.value_or("");
    nlohmann::ordered_json body;
    body["refreshToken"] = sent;
    for (const auto& [k, v] : self->devicePayload_) body[k] = v;
    Request r = bare.makeRequest(platform::http::Method::post, "/api/auth/refresh", {});
    setOrderedJsonBody(r, body);

    std::optional<int> refusedStatus;
    try {
      auto sending = bare.send(std::move(r));
      answer = co_await std::move(sending);
    } catch (const RequestFailure& f) {
      // co_await is not allowed inside a catch handler, so the status is carried out and judged
      // after it. No status becomes 0, which is neither 401 nor 403 and therefore counts as
      // transient.
      refusedStatus = f.status().value_or(0);
    } catch (...) {
      refusedStatus = 0;
    }
    if (answer) break;
    const bool refused = refusedStatus == 401 || refusedStatus == 403;
    if (!refused) co_return RefreshOutcome::transient;
    if (storeAsked || !self->storedRefreshToken) co_return RefreshOutcome::invalid;
    storeAsked = true;
    std::optional<std::string> stored;
    try {
      auto read = self->storedRefreshToken();
      stored = co_await std::move(read);
    } catch (...) {
      stored.reset();
    }
    // The same token again is refused again: only a newer one is worth the second attempt.
    if (!stored || stored->empty() || *stored == sent) co_return RefreshOutcome::invalid;
    self->refreshToken_ = *stored;
  }

  auto access = platform::http::json::optString(answer->data, "accessToken");
  // Checked before either token is replaced, so an answer lacking an access token leaves the held
  // pair untouched.
  if (!access) co_return RefreshOutcome::transient;
  if (auto refresh = platform::http::json::optString(answer->data, "refreshToken"); refresh && !refresh->empty()) {
    // A server that does not rotate the refresh token sends none or an empty one; the held token
    // then stays in use.
    self->refreshToken_ = *refresh;
  }
  auto sessionId = platform::http::json::optString(answer->data, "sessionId");
  // Set before the callback is awaited, so requests leaving while the tokens are being stored
  // already carry the new bearer.
  self->accessToken_ = *access;
  if (self->onTokensRefreshed) {
    bool failed = false;
    try {
      auto stored = self->onTokensRefreshed(*access, self->refreshToken_, sessionId);
      co_await std::move(stored);
    } catch (...) {
      failed = true;
    }
    if (failed) co_return RefreshOutcome::transient;
  }
  co_return RefreshOutcome::success;
}

Task<void> ApiClient::endSession(std::optional<std::string> accessToken, std::optional<std::string> refreshToken) {
  // The static coroutine takes a shared pointer as a parameter, which lives in its frame and keeps
  // the client alive across every suspension.
  return runEndSession(shared_from_this(), std::move(accessToken), std::move(refreshToken));
}

Task<void> ApiClient::runEndSession(std::shared_ptr<ApiClient> self, std::optional<std::string> access,
                                    std::optional<std::string> refresh) {
  if (self->isNetworkPaused && self->isNetworkPaused()) throw std::runtime_error("Network paused");
  platform::http::Client bare(bareClientOptions(self->baseUrl_));
  if (access) {
    auto first = postLogout(bare, *access);
    // Only a refused token falls through to the refresh; a network failure or another status
    // leaves through the exception, and no refresh token is spent on it.
    if (co_await std::move(first)) co_return;
  }
  if (!refresh) throw std::runtime_error("The server refused the access token and no refresh token is held");
  nlohmann::ordered_json body;
  body["refreshToken"] = *refresh;
  for (const auto& [k, v] : self->devicePayload_) body[k] = v;
  Request r = bare.makeRequest(platform::http::Method::post, "/api/auth/refresh", {});
  setOrderedJsonBody(r, body);
  auto refreshing = bare.send(std::move(r));
  const Response answer = co_await std::move(refreshing);
  // The fresh token stays in this local and never reaches the members, so a sign-out cannot bring
  // the cleared session back.
  const auto fresh = platform::http::json::optString(answer.data, "accessToken");
  if (!fresh) throw std::runtime_error("The refresh answered no access token");
  auto second = postLogout(bare, *fresh);
  if (!co_await std::move(second)) throw std::runtime_error("The server refused the refreshed access token");
}

std::string ApiClient::mediaUrl(const std::string& ref, bool withToken) const {
  return mediaUrlFor(baseUrl_, ref, withToken ? accessToken_ : std::nullopt);
}

std::optional<std::string> ApiClient::networkImageUrl(const std::optional<std::string>& ref) const {
  return networkImageUrlFor(baseUrl_, ref);
}

Task<std::string> ApiClient::signedMediaUrl(std::string ref) { return runSignedMediaUrl(shared_from_this(), std::move(ref)); }

Task<std::string> ApiClient::runSignedMediaUrl(std::shared_ptr<ApiClient> self, std::string ref) {
  // An empty reference, or one that does not point at the server's media, is returned unchanged
  // without a call.
  if (ref.empty() || !isServerMediaReference(ref)) co_return ref;
  const std::string absolute = isAbsoluteHttpUrl(ref) ? ref : self->baseUrl_ + ref;
  // The query is dropped, so the same file asked for with and without parameters shares one entry.
  // Without a "?" find gives npos and substr keeps the whole address.
  const std::string key = absolute.substr(0, absolute.find('?'));
  const auto now = platform::clock().wallNow();
  if (auto it = self->signedUrlCache_.find(key); it != self->signedUrlCache_.end() && it->second.expiresAt > now) {
    co_return it->second.url;
  }
  std::optional<std::string> url;
  try {
    // Calls are made outside co_await expressions: GCC 12 mishandles literals and by-value
    // arguments there when the awaited task fails.
    const std::string signPath = "/api/media/sign";
    nlohmann::json body = {{"path", ref}};
    auto call = self->http_.post(signPath, std::move(body));
    auto answer = co_await std::move(call);
    url = platform::http::json::optString(answer.data, "url");
  } catch (...) {
    url.reset();
  }
  // When signing fails, the caller still gets an address, built with the access token. It is not
  // cached, so the next call tries to sign again.
  if (!url || url->empty()) co_return self->mediaUrl(ref, true);
  std::string signedUrl = url->rfind("http", 0) == 0 ? *url : self->baseUrl_ + *url;

  // Lifetime used when the link has no readable "exp" parameter: four minutes from now.
  auto expiresAt = platform::clock().wallNow() + std::chrono::seconds(240);
  if (GUri* uri = g_uri_parse(signedUrl.c_str(), G_URI_FLAGS_NONE, nullptr)) {
    if (const char* query = g_uri_get_query(uri)) {
      if (GHashTable* params = g_uri_parse_params(query, -1, "&", G_URI_PARAMS_NONE, nullptr)) {
        if (auto* exp = static_cast<const char*>(g_hash_table_lookup(params, "exp"))) {
          gint64 seconds = 0;
          if (g_ascii_string_to_signed(exp, 10, G_MININT64, G_MAXINT64, &seconds, nullptr)) {
            // Clamped into the kept time range before any conversion to the clock's nanoseconds.
            const auto at = timeFromEpochSeconds(static_cast<double>(seconds));
            // The entry ends 30 seconds before the link does, so a cached link still has time left
            // when handed out: exp 1000 is kept until 970. A link with less than that left is
            // returned now but signed anew on the next call.
            if (at) expiresAt = toSystemTime(*at - std::chrono::seconds(30));
          }
        }
        // The "exp" text belongs to this table, and the query to the URI, so each is released only
        // after its last use.
        g_hash_table_unref(params);
      }
    }
    g_uri_unref(uri);
  }
  self->rememberSignedUrl(key, SignedEntry{signedUrl, expiresAt});
  co_return signedUrl;
}

void ApiClient::rememberSignedUrl(const std::string& key, SignedEntry entry) {
  auto& cache = signedUrlCache_;
  // Replacing a key that is already present does not grow the map, so eviction runs only for a new
  // key. With 512 entries of which 3 have expired, those go and the new one makes 510.
  if (cache.size() >= kMaxSignedUrls && cache.find(key) == cache.end()) {
    const auto now = platform::clock().wallNow();
    std::erase_if(cache, [now](const auto& kv) { return kv.second.expiresAt <= now; });
    // Still full: the link that expires first goes.
    if (cache.size() >= kMaxSignedUrls) {
      auto first = std::min_element(cache.begin(), cache.end(), [](const auto& a, const auto& b) {
        return a.second.expiresAt < b.second.expiresAt;
      });
      cache.erase(first);
    }
  }
  cache[key] = std::move(entry);
}

std::size_t ApiClient::signedUrlCacheSize() const { return signedUrlCache_.size(); }

Task<nlohmann::json> ApiClient::pinConversationMessage(std::string conversationId, std::string messageId,
                                                       std::optional<std::string> messageType,
                                                       std::optional<std::string> preview,
                                                       std::optional<std::string> thumbUrl) {
  // Optional fields that were not given are left out of the body rather than sent as null. The
  // parameters are taken by value because the coroutine may outlive the caller's strings.
  nlohmann::ordered_json body;
  body["messageId"] = messageId;
  if (preview) body["preview"] = *preview;
  if (messageType) body["messageType"] = *messageType;
  if (thumbUrl) body["thumbUrl"] = *thumbUrl;
  Request r = http_.makeRequest(platform::http::Method::put, "/api/conversations/" + platform::http::pathSegment(conversationId) + "/pin", {});
  setOrderedJsonBody(r, body);
  auto call = http_.send(std::move(r));
  auto answer = co_await std::move(call);
  co_return platform::http::json::objectOrEmpty(answer.data, "conversation");
}

Task<nlohmann::json> ApiClient::unpinConversationMessage(std::string conversationId) {
  std::string path = "/api/conversations/" + platform::http::pathSegment(conversationId) + "/pin";
  auto call = http_.del(std::move(path));
  auto answer = co_await std::move(call);
  co_return platform::http::json::objectOrEmpty(answer.data, "conversation");
}

Task<std::string> ApiClient::translateMessage(std::string conversationId, std::string messageId, std::string targetLocale) {
  platform::http::RequestOptions o;
  // Raising the receive limit is enough: the interceptor derives the longer total from it.
  o.receiveTimeout = kModelReceiveTimeout;
  std::string path = "/api/conversations/" + platform::http::pathSegment(conversationId) + "/messages/" + platform::http::pathSegment(messageId) + "/translate";
  nlohmann::json body = {{"targetLocale", targetLocale}};
  auto call = http_.post(std::move(path), std::move(body), std::move(o));
  auto answer = co_await std::move(call);
  // An answer without a "translation" text gives an empty string, not a failure, so callers have
  // to check for empty; transcribeMessage does the same with "transcript".
  co_return trimmedText(platform::http::json::optString(answer.data, "translation").value_or(""));
}

Task<std::string> ApiClient::transcribeMessage(std::string conversationId, std::string messageId) {
  platform::http::RequestOptions o;
  o.receiveTimeout = kModelReceiveTimeout;
  std::string path = "/api/conversations/" + platform::http::pathSegment(conversationId) + "/messages/" + platform::http::pathSegment(messageId) + "/transcribe";
  auto call = http_.post(std::move(path), std::nullopt, std::move(o));
  auto answer = co_await std::move(call);
  co_return trimmedText(platform::http::json::optString(answer.data, "transcript").value_or(""));
}

}  // namespace vantrel
