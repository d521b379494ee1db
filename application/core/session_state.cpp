#include "application/core/session_state.h"

namespace vantrel {

void SessionNotifier::finishInitIfStuck() {
  if (state().ready()) return;
  SessionState next;
  if (cachedUser_) {
    next.phase = SessionPhase::online;
    next.user = cachedUser_;
  } else {
    next.phase = SessionPhase::signedOut;
  }
  setState(std::move(next));
}

platform::Task<void> SessionNotifier::ensureRealtimeOnline() { return platform::readyTask(); }

const platform::state::NotifierProvider<SessionNotifier> sessionProvider({.name = "sessionProvider"});
const platform::state::NotifierProvider<ClientCutoffNotifier> clientCutoffProvider({.name = "clientCutoffProvider"});
const platform::state::NotifierProvider<AppInForegroundNotifier> appInForegroundProvider(
    {.name = "appInForegroundProvider"});

}  // namespace vantrel
