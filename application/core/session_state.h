#pragma once
// The session as the shell sees it. This is the seam the session state machine fills in: the
// root view only watches `sessionProvider` for `ready`/`loggedIn` and calls the two hooks below;
// the session owns everything else (tokens, the REST client, the socket, the database).
#include <optional>
#include <string>

#include "application/models/app_user.h"
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

// The answer of a sign-in that needs a second factor.
struct LoginMfaChallenge {
  std::string challenge;
  std::string expiresAt;  // ISO-8601, as the server sent it
};

struct LogoutOptions {
  bool forgetBiometric = false;
  bool localOnly = false;
};

enum class SessionPhase { starting, signedOut, online, degraded };

struct SessionState {
  SessionPhase phase = SessionPhase::starting;
  std::optional<AppUser> user;  // the signed-in (or cached) user
  bool offline = false;

  bool ready() const { return phase != SessionPhase::starting; }
  bool loggedIn() const { return (phase == SessionPhase::online || phase == SessionPhase::degraded) && user; }
  bool operator==(const SessionState& o) const {
    return phase == o.phase && offline == o.offline && user.has_value() == o.user.has_value() &&
           (!user || user->id == o.user->id);
  }
};

class SessionNotifier : public platform::state::Notifier<SessionState> {
 public:
  SessionState build() override { return {}; }
  // The splash watchdog's hand-off: a start that never finished ends with the cached user when
  // there is one, signed out otherwise.
  virtual void finishInitIfStuck();
  // Resume from the background: brings the realtime link back (filled in by the session).
  virtual platform::Task<void> ensureRealtimeOnline();
  virtual void noteForegroundResumed() {}
  // Whether the socket is up; the resume loop stops once it is.
  virtual bool realtimeConnected() const { return false; }

  // Sign-in operations (server failures propagate to the caller as ApiException).
  virtual platform::Task<bool> checkNeedsSetup();
  virtual platform::Task<void> registerFirstAdmin(std::string email, std::string password, std::string displayName);
  // None means signed in; a challenge means a code step must follow.
  virtual platform::Task<std::optional<LoginMfaChallenge>> login(std::string email, std::string password);
  virtual platform::Task<void> verifyMfa(LoginMfaChallenge challenge, std::string code, std::string email,
                                         std::string password);
  // Returns as soon as the local state is signed out.
  virtual platform::Task<void> logout(LogoutOptions options = {});

  void setCachedUser(std::optional<AppUser> user) { cachedUser_ = std::move(user); }
  void setSession(SessionState s) { setState(std::move(s)); }

 private:
  std::optional<AppUser> cachedUser_;
};
extern const platform::state::NotifierProvider<SessionNotifier> sessionProvider;

// Client cutoff: while active, the forced update screen replaces everything.
struct ClientCutoffState {
  bool active = false;
  std::string minVersion;
  bool operator==(const ClientCutoffState&) const = default;
};
class ClientCutoffNotifier : public platform::state::Notifier<ClientCutoffState> {
 public:
  ClientCutoffState build() override { return {}; }
  void set(ClientCutoffState s) { setState(std::move(s)); }
};
extern const platform::state::NotifierProvider<ClientCutoffNotifier> clientCutoffProvider;

// True while the interface is in the foreground (the offline loops read it).
class AppInForegroundNotifier : public platform::state::Notifier<bool> {
 public:
  bool build() override { return true; }
  void set(bool v) { setState(v); }
};
extern const platform::state::NotifierProvider<AppInForegroundNotifier> appInForegroundProvider;

}  // namespace vantrel
