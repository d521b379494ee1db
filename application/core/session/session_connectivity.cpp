// Keeping a signed-in session connected: the REST client's and socket's callbacks, stored token
// refreshes, the degraded state and bringing the realtime connection back.
#include <glib.h>

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "application/core/common/text_trim.h"
#include "application/core/transport/api_client.h"
#include "application/models/common/json_time.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/transport/media_cache_api.h"
#include "application/core/network/network_reachability.h"
#include "application/core/session/notify_handoff.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/socket_service.h"
#include "application/core/diagnostics/session_connectivity_log.h"
#include "platform/async/async.h"
#include "platform/json/bounded_json.h"
#include "platform/socketio/client.h"

namespace vantrel {

using platform::Task;

namespace {

constexpr auto kRefreshMargin = std::chrono::seconds(60);

// Turns the URL alphabet into the standard one and pads with '=' to a multiple of four before
// decoding: 6 characters get two, 7 get one. A character outside both alphabets gives nullopt.
std::optional<std::string> base64UrlDecode(std::string text) {
  for (char& c : text) {
    if (c == '-') c = '+';
    else if (c == '_') c = '/';
    else if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/' && c != '=') return std::nullopt;
  }
  while (text.size() % 4) text += '=';
  if (text.size() % 4 == 1) return std::nullopt;
  gsize length = 0;
  guchar* bytes = g_base64_decode(text.c_str(), &length);
  std::string out(reinterpret_cast<const char*>(bytes), length);
  g_free(bytes);
  return out;
}

// A plain substring test, so it is broad: "invalid namespace" counts as an auth error through
// "invalid", while "timeout" does not.
bool looksLikeAuthError(std::string text) {
  text = asciiLowered(text);
  for (const char* word : {"token", "session", "unauthorized", "invalid", "missing"})
    if (text.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace

// Reads the `exp` claim from the token's middle part. A missing, empty or unreadable token, or one
// without a numeric `exp`, counts as needing a refresh.
bool accessTokenNeedsRefresh(const std::optional<std::string>& token) {
  if (!token || token->empty()) return true;
  const auto firstDot = token->find('.');
  if (firstDot == std::string::npos) return true;
  const auto secondDot = token->find('.', firstDot + 1);
  // With "a.b.c" the dots are at 1 and 3, so one character from index 2 is taken; without a second
  // dot the rest of the text is the payload.
  auto payload = base64UrlDecode(token->substr(firstDot + 1, secondDot == std::string::npos ? std::string::npos
                                                                                              : secondDot - firstDot - 1));
  if (!payload || !g_utf8_validate(payload->data(), static_cast<gssize>(payload->size()), nullptr)) return true;
  const auto claims = platform::json::tryParse(*payload).value_or(nullptr);
  if (!claims.is_object()) return true;
  const auto exp = claims.find("exp");
  if (exp == claims.end() || !exp->is_number()) return true;
  // Clamped into the kept time range: an `exp` of year 5000 is "far ahead", never an overflow.
  const auto expiry = timeFromEpochSeconds(exp->get<double>());
  if (!expiry) return true;
  // An `exp` of 12:00:00 asks for a refresh from 11:59:00 on, that second included.
  return platform::clock().wallNow() >= toSystemTime(*expiry - kRefreshMargin);
}

void SessionNotifier::configureApi(std::optional<std::string> access, std::optional<std::string> refresh) {
  auto api = api_;
  api->configure(std::move(access), std::move(refresh));
  setMediaCacheApiClient(api);
  auto alive = lifetime();
  // logout() raises generation_, so the value captured here marks the session a refresh belongs
  // to, and onTokensRefreshed drops one from before a sign-out. A new sign-in has to call
  // configureApi again, or its own refreshes would be dropped as stale.
  const auto generation = generation_;
  // The client and the socket are shared and may outlive this notifier, so each callback that
  // captures `this` tests `alive` first; a notifier that is gone reports the network as not
  // paused.
  auto paused = [this, alive] { return !alive.expired() && isNetworkPaused(); };
  api->isNetworkPaused = paused;
  socket_->isNetworkPaused = paused;
  api->onTransientNetworkFailure = [this, alive] {
    if (!alive.expired()) noteTransientNetworkFailure();
  };
  // Only degrades: the profile stays and the user remains signed in. Signing out is left to
  // ensureRealtimeOnlineBody and tryGoOnlineBody, when a refresh comes back invalid.
  api->onAuthInvalid = [this, alive] {
    if (!alive.expired()) markDegraded("session degraded");
  };
  api->onClientCutoff = [](const ApiException& failure) { notifyClientCutoffFromApiError(failure); };
  // Another instance on the same keyring may have rotated the refresh token meanwhile.
  api->storedRefreshToken = [store = &storage()]() { return store->read("refreshToken"); };
  api->onTokensRefreshed = [this, alive, generation](std::string a, std::optional<std::string> r,
                                                     std::optional<std::string> s) -> Task<void> {
    if (alive.expired()) return platform::readyTask();
    return onTokensRefreshed(generation, std::move(a), std::move(r), std::move(s));
  };
}

Task<void> SessionNotifier::onTokensRefreshed(std::uint64_t generation, std::string access,
                                              std::optional<std::string> refresh, std::optional<std::string> sessionId) {
  // A refresh that finishes after a sign-out must not store tokens or reconnect anything.
  if (generation != generation_ || signedOutByLogout_) {
    // The finished refresh may have left tokens in the client, so they are cleared again. When
    // only the generation differs, a newer sign-in has configured the client, and its tokens must
    // not be touched.
    if (signedOutByLogout_) api_->configure(std::nullopt, std::nullopt);
    co_return;
  }
  // Not guarded: the REST client waits for the tokens to be stored, and the rotated refresh
  // token is written even when the session is gone meanwhile.
  auto alive = lifetime();
  platform::state::notifierOf(ref().container(), mediaAuthEpochProvider).bump();
  // Fetched before the first wait: storage() goes through ref(), which belongs to the notifier,
  // and the writes below go on even when that is gone.
  auto& store = storage();
  auto writeAccess = store.write("accessToken", access);
  co_await std::move(writeAccess);
  if (refresh) {
    auto w = store.write("refreshToken", *refresh);
    co_await std::move(w);
  }
  if (sessionId) {
    auto w = store.write("sessionId", *sessionId);
    co_await std::move(w);
  }
  // What follows touches members, so the lifetime test comes first; a sign-out during the writes
  // also stops here, before the socket could be connected for a closed session.
  if (alive.expired() || generation != generation_) co_return;
  if (state().loggedIn() && state().offline) {
    setOffline(false);
    resetTransientNetworkHits();
    noteServerReachable();
  }
  socket_->connect(access);
  if (refresh && state().me) {
    WatcherHandoff::refreshIfEnabled(*refresh, state().me->id).detach();
    UtNotifyHandoff::refreshIfEnabled(*refresh, state().me->id).detach();
  }
}

Task<RefreshOutcome> SessionNotifier::refreshForSession() { return api_->tryRefresh(); }

bool SessionNotifier::airplaneMode() { return ref().read(airplaneModeProvider); }

bool SessionNotifier::isNetworkPaused() {
  auto& c = ref().container();
  const NetworkLinkState link = c.exists(networkLinkProvider) ? c.read(networkLinkProvider) : NetworkLinkState{};
  return networkPaused(airplaneMode(), link, state().offline);
}

void SessionNotifier::noteServerReachable() {
  auto& c = ref().container();
  if (c.exists(networkLinkProvider)) platform::state::notifierOf(c, networkLinkProvider).noteServerReachable();
}

// Counts network failures towards the degraded state. They are ignored when signed out, already
// offline, shortly after a resume or in airplane mode; a link that was checked and found down
// degrades at once, without counting.
void SessionNotifier::noteTransientNetworkFailure() {
  if (!state().loggedIn() || state().offline || inResumeGrace() || airplaneMode()) return;
  auto& c = ref().container();
  if (c.exists(networkLinkProvider)) {
    const auto& link = c.read(networkLinkProvider);
    if (link.checked && !link.hasLink) {
      markDegraded("no network link");
      return;
    }
  }
  const auto now = platform::clock().steadyNow();
  // The window runs from its first failure and does not slide: a failure later than
  // kTransientWindow after that start drops the earlier count and begins again at 1. This branch
  // returns, so the failure that opens a window does not degrade by itself.
  if (!transientWindowStart_ || now - *transientWindowStart_ > kTransientWindow) {
    transientWindowStart_ = now;
    transientHits_ = 1;
    return;
  }
  if (++transientHits_ >= kTransientDegradeCount) markDegraded("transient network x" + std::to_string(transientHits_));
}

void SessionNotifier::resetTransientNetworkHits() {
  transientHits_ = 0;
  transientWindowStart_.reset();
}

// Keeps the profile and only sets the offline flag. Calls while already offline do nothing, so the
// logged reason is the first one; the hits are cleared so that the next online period starts from
// zero.
void SessionNotifier::markDegraded(const std::string& reason) {
  if (!state().loggedIn() || state().offline || inResumeGrace()) return;
  setOffline(true);
  logSessionConnectivity("degraded: " + reason);
  resetTransientNetworkHits();
}

void SessionNotifier::noteForegroundResumed() { lastResume_ = platform::clock().steadyNow(); }

bool SessionNotifier::inResumeGrace() const {
  return lastResume_ && platform::clock().steadyNow() - *lastResume_ < kResumeGrace;
}

Task<void> SessionNotifier::ensureRealtimeOnline() {
  if (airplaneMode()) return platform::readyTask();
  return realtimeOnline_.run([this] { return ensureRealtimeOnlineBody(); });
}

// Works in three steps: refresh a stale access token, let reconnectIfNeeded go through
// tryGoOnline, then connect the socket directly if it is still down. The generation taken at the
// start is handed to signOutLocally, which does nothing if another sign-out came first.
Task<void> SessionNotifier::ensureRealtimeOnlineBody() {
  // Not guarded: forceReconnect still answers its caller when the session is gone.
  auto alive = lifetime();
  const auto generation = generation_;
  auto api = api_;
  if (api->refreshToken() && accessTokenNeedsRefresh(api->accessToken())) {
    auto refresh = refreshForSession();
    const RefreshOutcome outcome = co_await std::move(refresh);
    if (alive.expired()) co_return;
    if (outcome == RefreshOutcome::invalid) {
      signOutLocally(generation);
      co_return;
    }
    if (outcome == RefreshOutcome::success) logSessionConnectivity("ensureRealtimeOnline: refreshed access token");
  }
  auto reconnect = reconnectIfNeeded();
  co_await std::move(reconnect);
  if (alive.expired()) co_return;

  // reconnectIfNeeded returns early for a session that is online with a profile and an access
  // token, so a socket that dropped by itself is brought back here.
  if (!socket_->isConnected()) {
    auto access = api->accessToken();
    if (access && accessTokenNeedsRefresh(access)) {
      if (!api->refreshToken()) {
        logSessionConnectivity("ensureRealtimeOnline: expired access, no refresh token");
        co_return;
      }
      auto refresh = refreshForSession();
      const RefreshOutcome outcome = co_await std::move(refresh);
      if (alive.expired()) co_return;
      if (outcome == RefreshOutcome::invalid) {
        signOutLocally(generation);
        co_return;
      }
      if (outcome != RefreshOutcome::success) {
        logSessionConnectivity("ensureRealtimeOnline: refresh failed → " + toString(outcome));
        co_return;
      }
      access = api->accessToken();
    }
    if (!access) {
      if (!api->refreshToken()) {
        logSessionConnectivity("ensureRealtimeOnline: offline, no refresh token");
      } else {
        auto refresh = refreshForSession();
        const RefreshOutcome outcome = co_await std::move(refresh);
        if (alive.expired()) co_return;
        if (outcome == RefreshOutcome::success && api->accessToken()) {
          socket_->connect(*api->accessToken());
          logSessionConnectivity("ensureRealtimeOnline: refresh ok, socket reconnecting");
          co_return;
        }
        if (outcome == RefreshOutcome::invalid) signOutLocally(generation);
        logSessionConnectivity("ensureRealtimeOnline: refresh failed → " + toString(outcome));
      }
    } else {
      socket_->connect(*access);
    }
  }
  // If the connection is not up yet, the flag stays set and the connectedChanges listener from
  // build() clears it once the socket reports in.
  if (socket_->isConnected() && state().loggedIn() && state().offline) {
    setOffline(false);
    resetTransientNetworkHits();
  }
}

Task<void> SessionNotifier::reconnectIfNeeded() {
  if (!state().loggedIn() || airplaneMode()) co_return;
  if (!state().offline && state().me && api_->accessToken()) co_return;
  // Not guarded, as ensureRealtimeOnlineBody, which waits for it.
  auto alive = lifetime();
  const auto generation = generation_;
  auto online = tryGoOnline();
  const bool ok = co_await std::move(online);
  // tryGoOnlineBody answers true when the notifier is gone, so `ok` means nothing until `alive` is
  // tested. After a sign-out in between, the result belongs to the old session and the offline
  // flag is left as it is.
  if (alive.expired() || generation != generation_ || !state().loggedIn()) co_return;
  if (ok) {
    if (state().offline) {
      setOffline(false);
      resetTransientNetworkHits();
    }
  } else if (!state().offline && !inResumeGrace()) {
    setOffline(true);
  }
}

Task<bool> SessionNotifier::forceReconnect() {
  if (!state().loggedIn() || airplaneMode()) co_return false;
  // Not guarded: the caller gets false, not a failure, when the session is gone meanwhile.
  auto alive = lifetime();
  logSessionConnectivity("forceReconnect");
  auto& c = ref().container();
  if (c.exists(networkLinkProvider)) {
    auto recheck = platform::state::notifierOf(c, networkLinkProvider).recheck();
    co_await std::move(recheck);
    if (alive.expired()) co_return false;
  }
  auto ensure = ensureRealtimeOnline();
  co_await std::move(ensure);
  if (alive.expired()) co_return false;
  // True means either not offline, or still flagged offline with the socket already connected.
  if (!state().offline) co_return true;
  co_return socket_ && socket_->isConnected();
}

void SessionNotifier::handleSocketConnectError(const platform::socketio::ConnectError& error) {
  if (!state().loggedIn()) return;
  std::string text = error.message;
  // Other connect errors, such as "connection refused", change nothing here; without a refresh
  // token there is nothing to recover with.
  if (!looksLikeAuthError(text) || !api_->refreshToken()) return;
  socketAuthRecovery_.run([this, text] { return recoverSocketAuth(text); }).detach();
}

// Refreshes the tokens after a connect error that looks like an auth failure. Unlike in
// ensureRealtimeOnlineBody, an invalid outcome does not sign out but degrades the session, and a
// transient one counts towards the window in noteTransientNetworkFailure.
Task<void> SessionNotifier::recoverSocketAuth(std::string text) {
  logSessionConnectivity("socket auth error → refresh (" + text + ")");
  auto refresh = refreshForSession();
  const RefreshOutcome outcome = co_await platform::guarded(*this, std::move(refresh));
  if (outcome == RefreshOutcome::success && api_->accessToken()) {
    if (state().loggedIn() && state().offline) {
      setOffline(false);
      resetTransientNetworkHits();
      noteServerReachable();
    }
    if (!socket_->isConnected()) socket_->connect(*api_->accessToken());
    logSessionConnectivity("socket auth recovery: online");
    co_return;
  }
  if (outcome == RefreshOutcome::invalid && !state().offline) markDegraded("socket auth refresh invalid");
  else if (outcome == RefreshOutcome::transient) noteTransientNetworkFailure();
  logSessionConnectivity("socket auth recovery failed → " + toString(outcome));
}

}  // namespace vantrel
