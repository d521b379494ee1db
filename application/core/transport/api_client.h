#pragma once
// The one REST client of the interface process. Every server call goes through `http()`, whose
// interceptor adds the bearer token and version header, refuses calls while the network is
// paused, refreshes the token once (shared by all calls that meet a 401) and retries, hands 426
// answers to the client cutoff, reports transient failures and records failed calls.
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "application/core/errors/api_error_message.h"
#include "application/core/transport/device_info.h"
#include "platform/async/single_flight.h"
#include "platform/async/task.h"
#include "platform/http/client.h"

namespace vantrel {

enum class RefreshOutcome { success, invalid, transient };
// "RefreshOutcome.success" and so on.
std::string toString(RefreshOutcome outcome);

class ApiClient : public std::enable_shared_from_this<ApiClient> {
 public:
  static constexpr std::chrono::milliseconds kConnectTimeout{15000};
  static constexpr std::chrono::milliseconds kReceiveTimeout{30000};
  static constexpr std::chrono::milliseconds kModelReceiveTimeout{150000};
  // Whole-exchange limits by kind (a trickled body cannot stretch the receive limit forever):
  // plain calls, calls with a longer receive limit (model answers), and uploads.
  static constexpr std::chrono::milliseconds kTotalTimeout{60000};
  static constexpr std::chrono::milliseconds kUploadTotalTimeout{900000};
  // The largest answer body of an API call.
  static constexpr std::size_t kMaxAnswerBytes = 16u * 1024 * 1024;
  // Sets the limits of its kind on a request that names none.
  static void applyRequestLimits(platform::http::Request& request);

  // Created empty: no base URL, no tokens, no interceptor.
  static std::shared_ptr<ApiClient> create();

  // Base URL from the server origin setting, the tokens (none clears them), the default
  // time-outs, and a fresh interceptor. Callbacks and the device payload are kept.
  void configure(std::optional<std::string> accessToken, std::optional<std::string> refreshToken);
  void setDeviceInfo(DevicePayload payload) { devicePayload_ = std::move(payload); }

  // The single-flight token refresh.
  platform::Task<RefreshOutcome> tryRefresh();
  // POST /api/auth/logout with `accessToken` as the bearer, whatever the client holds by then (the
  // sign-out that asks clears its tokens). When the server refuses that token (it expired while
  // the app sat idle), `refreshToken` buys one fresh access token for a second try; nothing is
  // kept. Fails while the network is paused.
  platform::Task<void> endSession(std::optional<std::string> accessToken, std::optional<std::string> refreshToken);

  // {"Authorization": "Bearer <token>"}, or empty without a token.
  std::map<std::string, std::string> authHeaders() const;
  // The same, but empty unless `url` lies on the server's origin and names its path as it reads
  // (no "." or ".." segment, which the player's own HTTP source would resolve). Loaders of URLs
  // that come from message data use this, so the token never reaches another host or path.
  std::map<std::string, std::string> authHeadersFor(const std::string& url) const;

  platform::http::Client& http() { return http_; }
  const std::string& baseUrl() const { return baseUrl_; }
  const std::optional<std::string>& accessToken() const { return accessToken_; }
  const std::optional<std::string>& refreshToken() const { return refreshToken_; }
  const DevicePayload& devicePayload() const { return devicePayload_; }

  // Callbacks the session installs.
  std::function<bool()> isNetworkPaused;
  std::function<void()> onTransientNetworkFailure;
  std::function<platform::Task<void>(std::string accessToken, std::optional<std::string> refreshToken,
                                     std::optional<std::string> sessionId)>
      onTokensRefreshed;
  std::function<void()> onAuthInvalid;
  std::function<void(const ApiException&)> onClientCutoff;
  // The refresh token the secure store holds now. Asked once when the server refuses a refresh:
  // another instance on the same keyring may have rotated the token, and its newer one is tried
  // before the refusal counts.
  std::function<platform::Task<std::optional<std::string>>()> storedRefreshToken;

  // Media references.
  std::string mediaUrl(const std::string& ref, bool withToken = false) const;
  std::optional<std::string> networkImageUrl(const std::optional<std::string>& ref) const;
  platform::Task<std::string> signedMediaUrl(std::string ref);

  // Conversation calls.
  platform::Task<nlohmann::json> pinConversationMessage(std::string conversationId, std::string messageId,
                                                        std::optional<std::string> messageType = std::nullopt,
                                                        std::optional<std::string> preview = std::nullopt,
                                                        std::optional<std::string> thumbUrl = std::nullopt);
  platform::Task<nlohmann::json> unpinConversationMessage(std::string conversationId);
  platform::Task<std::string> translateMessage(std::string conversationId, std::string messageId,
                                               std::string targetLocale);
  platform::Task<std::string> transcribeMessage(std::string conversationId, std::string messageId);

  // Paths that go out while the network is paused.
  static bool isAllowedWhilePaused(const platform::http::Request& request);

  // Signed media links kept at most; expired ones go first, then the one that expires first.
  static constexpr std::size_t kMaxSignedUrls = 512;
  std::size_t signedUrlCacheSize() const;

 private:
  ApiClient() = default;
  friend class ApiInterceptor;
  struct SignedEntry {
    std::string url;
    std::chrono::system_clock::time_point expiresAt;
  };
  static platform::Task<RefreshOutcome> runRefresh(std::shared_ptr<ApiClient> self);
  static platform::Task<void> runEndSession(std::shared_ptr<ApiClient> self, std::optional<std::string> access,
                                            std::optional<std::string> refresh);
  static platform::Task<std::string> runSignedMediaUrl(std::shared_ptr<ApiClient> self, std::string ref);
  void rememberSignedUrl(const std::string& key, SignedEntry entry);

  platform::http::Client http_;
  std::string baseUrl_;
  std::optional<std::string> accessToken_;
  std::optional<std::string> refreshToken_;
  DevicePayload devicePayload_;
  platform::SingleFlight<RefreshOutcome> refreshFlight_;
  std::map<std::string, SignedEntry> signedUrlCache_;
};

}  // namespace vantrel
