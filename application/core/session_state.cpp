/*
 * Supplies the base behaviour of the session notifier and the global providers through which the
 * interface reaches session, cutoff and foreground state. State changes go through setState with a
 * whole new value.
 */
#include "application/core/session_state.h"

#include <stdexcept>

namespace vantrel {

void SessionNotifier::finishInitIfStuck() {
  // A start that finished in the meantime wins, so a late watchdog cannot overwrite a real
  // session.
  if (state().ready()) return;
  SessionState next;
  if (cachedUser_) {
    // The online phase together with a user makes loggedIn() true; the other branch is ready but
    // not logged in.
    next.phase = SessionPhase::online;
    next.user = cachedUser_;
  } else {
    next.phase = SessionPhase::signedOut;
  }
  setState(std::move(next));
}

platform::Task<void> SessionNotifier::ensureRealtimeOnline() { return platform::readyTask(); }

// Placeholders until the session state machine lands.
platform::Task<bool> SessionNotifier::checkNeedsSetup() { throw std::logic_error("session not configured"); }
platform::Task<void> SessionNotifier::registerFirstAdmin(std::string, std::string, std::string) {
  throw std::logic_error("session not configured");
}
platform::Task<std::optional<LoginMfaChallenge>> SessionNotifier::login(std::string, std::string) {
  throw std::logic_error("session not configured");
}
platform::Task<void> SessionNotifier::verifyMfa(LoginMfaChallenge, std::string, std::string, std::string) {
  throw std::logic_error("session not configured");
}
platform::Task<void> SessionNotifier::logout(LogoutOptions) {
  setState(SessionState{.phase = SessionPhase::signedOut});
  return platform::readyTask();
}

// The header's extern declarations give these constants external linkage; without them a
// namespace-level const would be private to this unit.
const platform::state::NotifierProvider<SessionNotifier> sessionProvider({.name = "sessionProvider"});
const platform::state::NotifierProvider<ClientCutoffNotifier> clientCutoffProvider({.name = "clientCutoffProvider"});
const platform::state::NotifierProvider<AppInForegroundNotifier> appInForegroundProvider(
    {.name = "appInForegroundProvider"});

}  // namespace vantrel
