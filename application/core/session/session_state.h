#pragma once
// The session: who is signed in, whether start-up has decided, and whether the signed-in session
// is cut off from the server. `SessionNotifier` owns the stored tokens, configures the one REST
// client and the one realtime socket, opens the local database, and keeps the connection alive
// through network loss, token expiry and resume.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "application/core/session/client_cutoff.h"
#include "application/core/transport/device_info.h"
#include "application/models/social/app_user.h"
#include "platform/async/serial_queue.h"
#include "platform/async/single_flight.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/state/providers.h"

namespace platform::socketio {
struct ConnectError;
}

namespace vantrel {

class ApiClient;
class AppSecureStorage;
class ChatLocalCrypto;
class LocalDb;
class SocketService;
enum class RefreshOutcome;

// The answer of a sign-in that needs a second factor.
struct LoginMfaChallenge {
  std::string challenge;
  std::string expiresAt;  // ISO-8601, as the server sent it
};

struct LogoutOptions {
  bool forgetBiometric = false;
  bool localOnly = false;
  // The server ended the session (a refused refresh), not the user: the account's unsent
  // messages are kept for its next sign-in on this device.
  bool keepUnsent = false;
};

// The four values the session takes, by name.
enum class SessionPhase { starting, signedOut, online, degraded };

struct SessionState {
  bool isReady = false;          // start-up has decided; never false again
  std::optional<AppUser> me;     // the signed-in user
  bool offline = false;          // signed in, but the server is out of reach

  static SessionState starting() { return {}; }
  static SessionState signedOut() { return {.isReady = true}; }
  static SessionState online(AppUser me) { return {.isReady = true, .me = std::move(me)}; }
  static SessionState degraded(AppUser me) { return {.isReady = true, .me = std::move(me), .offline = true}; }

  bool ready() const { return isReady; }
  bool loggedIn() const { return me.has_value(); }
  SessionPhase phase() const;
  // `ready` is carried over; `clearMe` wins over `me`.
  SessionState copyWith(std::optional<AppUser> me = std::nullopt, bool clearMe = false,
                        std::optional<bool> offline = std::nullopt) const;
  bool operator==(const SessionState& o) const;
};

// What the session stands on. Every part has a working default; tests and the start-up replace
// single parts. Set it (sessionEnvironmentProvider) before the first read of sessionProvider.
struct SessionEnvironment {
  AppSecureStorage* storage = nullptr;  // none: appSecureStorage()
  std::string localDbDirectory;         // empty: the application-support directory
  bool startOnBuild = true;             // false: the notifier waits in Starting (shell tests)
  // false: the session leaves the shared-state input slots alone (tests that fill them
  // themselves, standing in for the session).
  bool bindInputs = true;
  // The local at-rest sealer; none: ChatLocalCrypto::ensureReady.
  std::function<platform::Task<std::shared_ptr<ChatLocalCrypto>>()> readySealer;
  // After the keyring came back: the stored sealer in place of a provisional one, or null when
  // nothing changed; none: ChatLocalCrypto::reloadProvisional.
  std::function<platform::Task<std::shared_ptr<ChatLocalCrypto>>()> reloadSealer;
  // The end-to-end service: whether this device may publish its keys, and the upload. Without
  // them no key upload happens.
  std::function<platform::Task<bool>()> mayUploadE2eKeys;
  std::function<platform::Task<void>()> uploadE2eDeviceKeys;
  // Snapshot key families of the local database that a sign-out keeps (what the end-to-end
  // service knows of the account's partners' keys); everything else of the account goes.
  std::vector<std::string> snapshotFamiliesKeptAtSignOut;
  // The outbox flush after going online (none: nothing to flush).
  std::function<platform::Task<void>()> flushOutbox;
};
class SessionEnvironmentNotifier : public platform::state::Notifier<std::shared_ptr<const SessionEnvironment>> {
 public:
  std::shared_ptr<const SessionEnvironment> build() override { return std::make_shared<SessionEnvironment>(); }
  void set(SessionEnvironment env) { setState(std::make_shared<const SessionEnvironment>(std::move(env))); }
};
extern const platform::state::NotifierProvider<SessionEnvironmentNotifier> sessionEnvironmentProvider;

// Whether an access token is due for refresh: no readable numeric `exp`, or less than 60 s left.
bool accessTokenNeedsRefresh(const std::optional<std::string>& token);

class SessionNotifier : public platform::state::Notifier<SessionState> {
 public:
  static constexpr std::chrono::milliseconds kInitLimit{12000};
  static constexpr std::chrono::milliseconds kDbOpenLimit{10000};
  static constexpr std::chrono::milliseconds kPurgeDelay{8000};
  static constexpr std::chrono::milliseconds kTransientWindow{15000};
  static constexpr int kTransientDegradeCount = 3;
  static constexpr std::chrono::milliseconds kResumeGrace{8000};
  static constexpr int kGoOnlineAttempts = 4;

  SessionState build() override;

  // The splash watchdog's hand-off: a start that never finished ends with the cached user when
  // there is one, signed out otherwise.
  virtual void finishInitIfStuck();
  // The signed-in user changed (profile settings, `user:updated`).
  void updateMe(AppUser user);

  // Sign-in operations (server failures propagate to the caller as ApiException). Virtual, so
  // screen tests can stand in a scripted session.
  virtual platform::Task<bool> checkNeedsSetup();
  virtual platform::Task<void> registerFirstAdmin(std::string email, std::string password, std::string displayName);
  // None means signed in; a challenge means a code step must follow.
  virtual platform::Task<std::optional<LoginMfaChallenge>> login(std::string email, std::string password);
  virtual platform::Task<void> verifyMfa(LoginMfaChallenge challenge, std::string code, std::string email,
                                         std::string password);
  // Returns as soon as the local state is signed out; the clean-up follows in the background.
  virtual platform::Task<void> logout(LogoutOptions options = {});
  // Done when the latest sign-out's clean-up has finished (tests, and callers that must know).
  platform::Task<void> whenSignOutCleanupDone();

  // Connectivity.
  void markDegraded(const std::string& reason);
  virtual void noteForegroundResumed();
  virtual platform::Task<void> ensureRealtimeOnline();
  platform::Task<void> reconnectIfNeeded();
  platform::Task<bool> forceReconnect();
  // Whether the socket is up; the resume loop stops once it is.
  virtual bool realtimeConnected() const;

  // Tests: the shell's first-screen tests set states directly.
  void setSession(SessionState s) { apply(std::move(s)); }

 private:
  std::shared_ptr<ApiClient> api();
  std::shared_ptr<SocketService> socket();
  AppSecureStorage& storage();
  const SessionEnvironment& env();
  // Publishes a state and mirrors it into the shared-state input slots.
  void apply(SessionState next);
  // Opens the signed-in account's provider scope, or ends it at sign-out or a change of user.
  void syncScope(const std::optional<AppUser>& me);
  void bindInputs(platform::state::ProviderContainer& c);
  void setOffline(bool offline);

  // Start-up and going online. The start's reads are issued when the notifier is built, before
  // the first page is: the keyring and the file then answer while the main loop builds it.
  struct StartReads {
    platform::Task<std::shared_ptr<ChatLocalCrypto>> sealer;
    platform::Task<void> openAhead;
    platform::Task<std::optional<std::string>> access, refresh, me;
    std::uint64_t generation = 0;
  };
  StartReads startReads();
  platform::Task<void> init(StartReads reads);
  platform::Task<void> initSession(StartReads reads);
  platform::Task<bool> tryGoOnline();
  platform::Task<bool> tryGoOnlineBody();
  // `onlyWhileStarting`: the splash rescue must not overwrite a decision made meanwhile.
  // `alreadyRead`: the stored profile as the caller read it (the start reads it with the tokens).
  platform::Task<bool> restoreOfflineFromCache(bool offline, bool onlyWhileStarting = false,
                                               std::optional<std::optional<std::string>> alreadyRead = std::nullopt);
  platform::Task<DeviceInfo> deviceInfo();
  void uploadE2eKeysInBackground();
  void afterOnline();

  // Sign-in.
  platform::Task<void> onAuthed(nlohmann::json body);
  platform::Task<void> completeSignIn(nlohmann::json answer, std::string email, std::string password);
  platform::Task<void> offerBiometricEnrollment(std::string email, std::string password);
  // `access` and `refresh`: the tokens held when the user signed out, for the server's logout.
  platform::Task<void> finishLogout(bool localOnly, bool forgetBiometric, std::optional<std::string> holdUnsentOf,
                                    std::optional<std::string> access, std::optional<std::string> refresh);
  platform::Task<nlohmann::json> postAuth(std::string path, nlohmann::json body);

  // Connectivity.
  void configureApi(std::optional<std::string> access, std::optional<std::string> refresh);
  platform::Task<void> onTokensRefreshed(std::uint64_t generation, std::string access,
                                         std::optional<std::string> refresh, std::optional<std::string> sessionId);
  platform::Task<RefreshOutcome> refreshForSession();
  bool isNetworkPaused();
  bool airplaneMode();
  void noteTransientNetworkFailure();
  void resetTransientNetworkHits();
  bool inResumeGrace() const;
  void noteServerReachable();
  platform::Task<void> ensureRealtimeOnlineBody();
  void handleSocketConnectError(const platform::socketio::ConnectError& error);
  platform::Task<void> recoverSocketAuth(std::string text);
  // The local sign-out of a refused refresh, unless a sign-out since `generation` came first.
  void signOutLocally(std::uint64_t generation);

  std::shared_ptr<ApiClient> api_;
  std::shared_ptr<SocketService> socket_;
  std::shared_ptr<LocalDb> db_;
  std::optional<DeviceInfo> device_;
  bool initStarted_ = false;
  // Set by a sign-out, cleared by the next sign-in: a late token refresh must not store tokens.
  bool signedOutByLogout_ = false;
  // Raised by every sign-out: work that began under an older value must not sign anyone in.
  std::uint64_t generation_ = 0;
  platform::SingleFlight<bool> goOnline_;
  platform::SingleFlight<void> realtimeOnline_;
  platform::SingleFlight<void> socketAuthRecovery_;
  // Sign-out clean-ups and the token writes of sign-ins, one after the other.
  platform::SerialQueue credentialQueue_;
  int transientHits_ = 0;
  std::optional<std::chrono::steady_clock::time_point> transientWindowStart_;
  std::optional<std::chrono::steady_clock::time_point> lastResume_;
  platform::Timer purgeTimer_;
  platform::SubscriptionBag subscriptions_;
  // The signed-in account's scope (a child of the session's container) and whose it is.
  std::optional<std::string> scopeUser_;
  std::unique_ptr<platform::state::ProviderContainer> scope_;
};
extern const platform::state::NotifierProvider<SessionNotifier> sessionProvider;

// The single local database (the sealer is attached when it exists).
extern const platform::state::Provider<std::shared_ptr<LocalDb>> localDbProvider;

// Raised on every token refresh; views of authorised media watch it and reload.
class MediaAuthEpochNotifier : public platform::state::Notifier<int> {
 public:
  int build() override { return 0; }
  void bump() { setState(state() + 1); }
};
extern const platform::state::NotifierProvider<MediaAuthEpochNotifier> mediaAuthEpochProvider;

// True while the interface is in the foreground (the offline loops read it).
class AppInForegroundNotifier : public platform::state::Notifier<bool> {
 public:
  bool build() override { return true; }
  void set(bool v) { setState(v); }
};
extern const platform::state::NotifierProvider<AppInForegroundNotifier> appInForegroundProvider;

}  // namespace vantrel
