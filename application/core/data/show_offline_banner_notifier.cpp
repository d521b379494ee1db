/*
 * Drives one boolean from the socket flag, the session's offline flag, airplane mode and returns
 * to the foreground. Three of these inputs lead to sync(), which either hides the banner or hands
 * the current socket flag to connectionChanged(). Two grace periods hold the banner back, and a
 * third timer delays it after a drop. The timers are members, so a new event can cancel or replace
 * a pending one.
 */
#include "application/core/data/show_offline_banner_notifier.h"

#include "application/core/network/network_reachability.h"
#include "application/core/data/state_inputs.h"
#include "platform/async/main_context.h"

namespace vantrel {

bool ShowOfflineBannerNotifier::socketConnected() { return ref().container().read(socketConnectedInputProvider); }

void ShowOfflineBannerNotifier::hide() {
  if (mounted() && state()) setState(false);
}

bool ShowOfflineBannerNotifier::build() {
  auto& r = ref();
  r.onDispose([this] {
    offlineDelay_.cancel();
    resume_.cancel();
    startup_.cancel();
  });
  r.listen(socketConnectedInputProvider, [this](const bool*, const bool&) { sync(); });
  r.listen(sessionOfflineFlagProvider, [this](const bool*, const bool&) { sync(); });
  r.listen(airplaneModeProvider, [this](const bool*, const bool&) { sync(); });
  r.listen(appInForegroundInputProvider, [this](const bool* prev, const bool& next) {
    // `prev` may be null, so the grace begins on a real change from background to foreground and
    // not on a first value.
    if (prev && !*prev && next) beginResumeGrace();
  });
  startupGrace_ = true;
  startup_ = platform::Timer::once(kStartupGrace, [this] {
    startupGrace_ = false;
    if (mounted()) sync();
  });
  auto alive = lifetime();
  // Posted so that sync(), which may set the state, runs after build() has returned its initial
  // value. The lifetime check comes first because the notifier may be destroyed before the post
  // runs.
  platform::postToMain([this, alive] {
    if (!alive.expired()) sync();
  });
  return false;
}

void ShowOfflineBannerNotifier::sync() {
  if (!mounted()) return;
  const bool airplane = ref().container().read(airplaneModeProvider);
  if (!startupGrace_ && !airplane) {
    connectionChanged(socketConnected());
    return;
  }
  offlineDelay_.cancel();
  hide();
}

void ShowOfflineBannerNotifier::connectionChanged(bool connected) {
  // Every call restarts the delay. If the socket drops at 0 ms and another input changes at 600 ms
  // with the socket still down, the banner is due at 1600 ms, not at 1000 ms.
  offlineDelay_.cancel();
  if (connected) {
    // Connecting ends the resume grace early, so a later drop goes through the ordinary one-second
    // delay instead of waiting for the grace to run out.
    resumeGrace_ = false;
    resume_.cancel();
    hide();
    return;
  }
  if (startupGrace_ || resumeGrace_) return;
  offlineDelay_ = platform::Timer::once(kOfflineDelay, [this] {
    // Conditions are read again here, since they may have changed while the timer was running.
    if (!mounted() || startupGrace_ || resumeGrace_ || socketConnected()) return;
    setState(true);
  });
}

void ShowOfflineBannerNotifier::beginResumeGrace() {
  resumeGrace_ = true;
  offlineDelay_.cancel();
  hide();
  // When the grace ends with the socket still down, the state is set at once, without a further
  // kOfflineDelay.
  resume_ = platform::Timer::once(kResumeGrace, [this] {
    resumeGrace_ = false;
    if (mounted() && !socketConnected()) setState(true);
  });
}

const platform::state::NotifierProvider<ShowOfflineBannerNotifier> showOfflineBannerProvider({.name = "showOfflineBanner"});

}  // namespace vantrel
