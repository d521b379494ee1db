// First-admin set-up, sign-in with its second factor, and sign-out.
#include <glib.h>

#include <nlohmann/json.hpp>

#include "application/core/transport/api_client.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/session/biometric_login_service.h"
#include "application/core/local_db/local_db.h"
#include "application/core/session/notify_handoff.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/socket_service.h"
#include "application/core/data/state_io.h"
#include "application/core/session/timezone_sync.h"
#include "application/models/common/json_time.h"
#include "platform/async/async.h"

namespace vantrel {

using platform::Task;
using json = nlohmann::json;

namespace {

// Each sign-out step gets a limit, so a keyring, a child process or the network that never
// answers cannot keep the clean-up (and the next sign-in waiting behind it) forever.
constexpr std::chrono::milliseconds kLogoutStepLimit{10000};

std::string requiredText(const json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) throw std::invalid_argument(std::string("sign-in answer: ") + key + " missing");
  return it->get<std::string>();
}

// Runs one clean-up step with the limit; a step that runs out is logged and the clean-up goes on.
Task<void> limitedStep(Task<void> step, const char* name) {
  try {
    auto limited = platform::withTimeout(std::move(step), kLogoutStepLimit, name);
    co_await std::move(limited);
  } catch (const platform::TimeoutError&) {
    g_message("Logout cleanup: %s timed out", name);
  }
}

}  // namespace

Task<json> SessionNotifier::postAuth(std::string path, json body) {
  auto api = api_;
  if (api->baseUrl().empty()) configureApi(api->accessToken(), api->refreshToken());
  std::optional<ApiException> failure;
  json answer;
  try {
    auto post = apiPost(*api, std::move(path), std::move(body));
    auto r = co_await std::move(post);
    answer = std::move(r.data);
  } catch (const ApiException& f) {
    failure = f;
  }
  if (failure) {
    // The forced-update gate closes before the error reaches the screen.
    if (failure->status() == 426) notifyClientCutoffFromApiError(*failure);
    throw *failure;
  }
  if (!answer.is_object()) throw std::invalid_argument("sign-in answer is not an object");
  co_return answer;
}

Task<bool> SessionNotifier::checkNeedsSetup() {
  auto api = api_;
  if (api->baseUrl().empty()) configureApi(api->accessToken(), api->refreshToken());
  auto get = apiGet(*api, "/api/auth/status");
  auto r = co_await std::move(get);
  auto it = r.data.is_object() ? r.data.find("needsSetup") : r.data.end();
  if (!r.data.is_object() || it == r.data.end() || !it->is_boolean())
    throw std::invalid_argument("/api/auth/status: needsSetup missing");
  co_return it->get<bool>();
}

Task<void> SessionNotifier::registerFirstAdmin(std::string email, std::string password, std::string displayName) {
  // Not guarded: the sign-in screen gets its answer even when the session is gone meanwhile.
  auto alive = lifetime();
  auto detect = deviceInfo();
  DeviceInfo device = co_await std::move(detect);
  if (alive.expired()) co_return;
  json body = {{"email", email}, {"password", password}, {"displayName", displayName}};
  for (const auto& [k, v] : device.payload()) body[k] = v;
  auto post = postAuth("/api/auth/register", std::move(body));
  json answer = co_await std::move(post);
  if (alive.expired()) co_return;
  auto done = completeSignIn(std::move(answer), std::move(email), std::move(password));
  co_await std::move(done);
}

Task<void> SessionNotifier::completeSignIn(json answer, std::string email, std::string password) {
  // Not guarded: the sign-in call that waits for it answers its caller either way.
  auto alive = lifetime();
  auto authed = onAuthed(std::move(answer));
  co_await std::move(authed);
  if (alive.expired()) co_return;
  auto offer = offerBiometricEnrollment(std::move(email), std::move(password));
  co_await std::move(offer);
}

Task<std::optional<LoginMfaChallenge>> SessionNotifier::login(std::string email, std::string password) {
  // Not guarded: the sign-in screen gets its answer even when the session is gone meanwhile.
  auto alive = lifetime();
  auto detect = deviceInfo();
  DeviceInfo device = co_await std::move(detect);
  if (alive.expired()) co_return std::nullopt;
  json body = {{"email", email}, {"password", password}};
  for (const auto& [k, v] : device.payload()) body[k] = v;
  auto post = postAuth("/api/auth/login", std::move(body));
  json answer = co_await std::move(post);
  if (alive.expired()) co_return std::nullopt;
  if (auto mfa = answer.find("mfaRequired"); mfa != answer.end() && mfa->is_boolean() && mfa->get<bool>()) {
    LoginMfaChallenge challenge{requiredText(answer, "challenge"), requiredText(answer, "expiresAt")};
    if (!parseIsoTimeInRange(challenge.expiresAt)) throw std::invalid_argument("sign-in answer: expiresAt is not a time");
    co_return challenge;
  }
  auto done = completeSignIn(std::move(answer), std::move(email), std::move(password));
  co_await std::move(done);
  co_return std::nullopt;
}

Task<void> SessionNotifier::verifyMfa(LoginMfaChallenge challenge, std::string code, std::string email,
                                      std::string password) {
  // Not guarded: the sign-in screen gets its answer even when the session is gone meanwhile.
  auto alive = lifetime();
  json body = {{"challenge", challenge.challenge}, {"code", trimmedText(code)}};
  auto post = postAuth("/api/auth/mfa/verify", std::move(body));
  json answer = co_await std::move(post);
  if (alive.expired()) co_return;
  auto done = completeSignIn(std::move(answer), std::move(email), std::move(password));
  co_await std::move(done);
}

Task<void> SessionNotifier::onAuthed(json body) {
  // Not guarded: the sign-in call that waits for it answers its caller either way.
  auto alive = lifetime();
  const json& userJson = body.at("user");
  if (!userJson.is_object()) throw std::invalid_argument("sign-in answer: user missing");
  AppUser user = AppUser::fromJson(userJson);
  const std::string access = requiredText(body, "accessToken");
  const std::string refresh = requiredText(body, "refreshToken");
  std::optional<std::string> sessionId;
  if (auto it = body.find("sessionId"); it != body.end() && it->is_string()) sessionId = it->get<std::string>();

  // Behind any sign-out clean-up still running, which would otherwise delete these tokens.
  // The account's messages held by a forced sign-out go back into the outbox before the socket
  // connects (which replays it); in the same queue, so the sign-out's clear has held them first.
  auto store = [st = &storage(), db = db_, access, refresh, sessionId, me = user.toJson().dump(),
                userId = user.id]() -> Task<void> {
    co_await st->write("accessToken", access);
    co_await st->write("refreshToken", refresh);
    if (sessionId) co_await st->write("sessionId", *sessionId);
    co_await st->write("me", me);
    if (db && !userId.empty()) {
      const int released = co_await db->releaseHeldOutbox(userId);
      if (released > 0) g_message("Sign-in: %d unsent message(s) of this account queued again", released);
    }
  };
  auto stored = credentialQueue_.run(std::move(store));
  co_await std::move(stored);
  if (alive.expired()) co_return;

  signedOutByLogout_ = false;
  configureApi(access, refresh);
  apply({.isReady = true, .me = user, .offline = false});
  socket_->connect(access);
  WatcherHandoff::refreshIfEnabled(refresh, user.id).detach();
  UtNotifyHandoff::refreshIfEnabled(refresh, user.id).detach();
  uploadE2eKeysInBackground();
  scheduleTimezoneSync(ref().container());
}

Task<void> SessionNotifier::offerBiometricEnrollment(std::string email, std::string password) {
  // Not guarded: the sign-in call that waits for it answers its caller either way.
  auto alive = lifetime();
  BiometricLoginService service(&storage());
  auto supported = service.isDeviceSupported();
  if (!co_await std::move(supported)) co_return;
  auto enabled = service.isEnabled();
  const bool already = co_await std::move(enabled);
  if (alive.expired() || already) co_return;
  platform::state::notifierOf(ref().container(), biometricEnrollmentProvider).offer(trimmedText(email), password);
}

Task<void> SessionNotifier::logout(LogoutOptions options) {
  std::optional<std::string> holdUnsentOf;
  if (options.keepUnsent && state().me && !state().me->id.empty()) holdUnsentOf = state().me->id;
  // Taken now: by the clean-up's turn a refresh answered after this sign-out may have cleared the
  // client's tokens, and the server's logout would go without its bearer.
  std::optional<std::string> access, refresh;
  if (!options.localOnly) {
    access = api_->accessToken();
    refresh = api_->refreshToken();
  }
  if (socket_) socket_->disconnect();
  ++generation_;
  signedOutByLogout_ = true;
  apply(state().copyWith(std::nullopt, true, false));
  auto alive = lifetime();
  auto cleanup = [this, alive, options, holdUnsentOf, access, refresh]() -> Task<void> {
    if (alive.expired()) co_return;
    co_await finishLogout(options.localOnly, options.forgetBiometric, holdUnsentOf, access, refresh);
  };
  credentialQueue_.run(std::move(cleanup)).detach();
  co_return;
}

Task<void> SessionNotifier::whenSignOutCleanupDone() {
  return credentialQueue_.run([]() -> Task<void> { co_return; });
}

void SessionNotifier::signOutLocally(std::uint64_t generation) {
  if (generation != generation_) return;  // a sign-out already ended the session this run belonged to
  LogoutOptions options;
  options.localOnly = true;
  options.keepUnsent = true;
  logout(options).detach();
}

Task<void> SessionNotifier::finishLogout(bool localOnly, bool forgetBiometric, std::optional<std::string> holdUnsentOf,
                                         std::optional<std::string> access, std::optional<std::string> refresh) {
  // Not guarded: the tokens and the local database are removed even when the session is gone.
  auto alive = lifetime();
  auto api = api_;
  auto db = db_;
  AppSecureStorage* store = &storage();
  auto kept = env().snapshotFamiliesKeptAtSignOut;
  if (!localOnly) {
    try {
      auto unregister = limitedStep(unregisterNotificationToken(), "unregisterToken");
      co_await std::move(unregister);
      // With the tokens of the sign-out, so the server ends this very session; the tokens go
      // after it, and a failure of it leaves the sign-out here to go on.
      auto post = limitedStep(api->endSession(std::move(access), std::move(refresh)), "POST /api/auth/logout");
      co_await std::move(post);
    } catch (const std::exception& e) {
      g_message("Logout server call failed: %s", e.what());
    }
  }
  // The tokens go whatever the watcher's stop does.
  try {
    auto stop = limitedStep(stopBackgroundNotifyOnLogout(), "stopBackgroundNotifyOnLogout");
    co_await std::move(stop);
  } catch (...) {
    g_message("Logout watcher stop failed: %s\n", platform::describeException(std::current_exception()).c_str());
  }
  try {
    for (const char* key : {"accessToken", "refreshToken", "sessionId", "me"}) {
      auto del = limitedStep(store->deleteKey(key), "credential delete");
      co_await std::move(del);
    }
    if (!alive.expired()) configureApi(std::nullopt, std::nullopt);
    auto clear = limitedStep(db->clearForSignOut(std::move(holdUnsentOf), std::move(kept)), "LocalDb clear");
    co_await std::move(clear);
    if (forgetBiometric) {
      auto disable = [](AppSecureStorage* store) -> Task<void> {
        BiometricLoginService service(store);
        co_await service.disable();
      };
      auto off = limitedStep(disable(store), "biometric disable");
      co_await std::move(off);
    }
  } catch (...) {
    g_message("Logout cleanup failed: %s\n", platform::describeException(std::current_exception()).c_str());
  }
}

}  // namespace vantrel
