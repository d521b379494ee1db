/*
 * Derives the connectivity flags and runs the two loops that bring the session back online. Both
 * loops listen to the session, foreground, link, airplane mode and socket providers, and their
 * sync methods decide from the current values whether a timer should run. The retry loop asks for
 * a connection at growing intervals, while the escalation measures how long the session has been
 * offline and then forces reconnects. Timer and posted callbacks carry a lifetime token, because
 * they may fire after their object is gone.
 */
#include "application/core/session/offline_state.h"

#include <glib.h>

#include <algorithm>
#include <functional>
#include <string>

#include "application/core/network/network_reachability.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/socket_service.h"
#include "application/core/data/state_inputs.h"
#include "application/core/diagnostics/session_connectivity_log.h"
#include "platform/async/async.h"

namespace vantrel {

using platform::Task;
using namespace std::chrono_literals;

namespace {

std::function<void(const std::string&)>& sessionEventHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

// An installed hook takes the line instead of the connectivity log, not in addition to it.
void recordSessionEvent(const std::string& text) {
  if (sessionEventHook()) sessionEventHook()(text);
  else logSessionConnectivity(text);
}

const SessionState& sessionOf(platform::state::ProviderContainer& c) { return c.read(sessionProvider); }
SessionNotifier& sessionNotifierOf(platform::state::ProviderContainer& c) {
  return platform::state::notifierOf(c, sessionProvider);
}
// Until the link has been checked its state is unknown, and unknown does not count as down.
bool linkKnownDown(const NetworkLinkState& link) { return link.checked && !link.hasLink; }

}  // namespace

void setOfflineDebugSessionEventHook(std::function<void(const std::string&)> hook) { sessionEventHook() = std::move(hook); }

// ---- flags ----

bool SocketConnectedNotifier::build() {
  // The subscription is made before the current value is read, so no change can fall between the
  // two.
  auto socket = ref().read(socketProvider);
  auto alive = lifetime();
  sub_ = socket->connectedChanges().listen([this, alive](bool v) {
    if (!alive.expired()) setState(v);
  });
  ref().onDispose([this] { sub_ = {}; });
  return socket->isConnected();
}

const platform::state::NotifierProvider<SocketConnectedNotifier> socketConnectedProvider({.name = "socketConnectedProvider"});

const platform::state::Provider<bool> isOfflineProvider(
    [](platform::state::Ref& ref) { return ref.watch(sessionOfflineFlagProvider) && !ref.watch(socketConnectedProvider); },
    {.name = "isOfflineProvider"});

// Reads the offline flag through its input slot, which the session keeps equal to
// isOfflineProvider, so that headless users of the slot (the chat core's tests) see the same rule.
const platform::state::Provider<bool> cannotSendProvider(
    [](platform::state::Ref& ref) { return ref.watch(airplaneModeProvider) || ref.watch(isOfflineInputProvider); },
    {.name = "cannotSendProvider"});

// ---- retry loop ----

std::chrono::milliseconds OfflineRetryLoop::intervalFor(int failures) {
  // The count is clamped to the table: 0 failures give 2 s, 2 give 8 s, and 3 or more give 16 s.
  static constexpr std::chrono::milliseconds kIntervals[] = {2000ms, 4000ms, 8000ms, 16000ms};
  return kIntervals[std::clamp(failures, 0, 3)];
}

OfflineRetryLoop::OfflineRetryLoop(platform::state::Ref& ref) : c_(ref.container()) {
  ref.listen(sessionProvider, [this](const SessionState* prev, const SessionState& next) {
    // Signing out also clears the failure count, so the next session starts again at the shortest
    // interval.
    if (!next.ready() || !next.loggedIn()) return stop();
    // Only a change of the offline flag matters below; other session updates leave the running
    // timer alone. A missing previous state counts as online.
    const bool wasOffline = prev && prev->offline;
    if (wasOffline && !next.offline) stop();
    else if (!wasOffline && next.offline) sync(true);
  });
  ref.listen(appInForegroundProvider, [this](const bool* prev, const bool& now) {
    // Only the step from background to foreground passes; a repeated true is ignored.
    if (!now || (prev && *prev)) return;
    sessionNotifierOf(c_).noteForegroundResumed();
    sync(true);
    burst().detach();
  });
  ref.listen(networkLinkProvider, [this](const NetworkLinkState* prev, const NetworkLinkState& now) {
    if (!now.checked) return;
    // With no previous state the link is taken as present, so a first report without a link counts
    // as a loss and a first report with one starts nothing.
    const bool before = prev ? prev->hasLink : true;
    if (!before && now.hasLink) sync(true);
    else if (before && !now.hasLink) {
      // With the session still online there is nothing to try without a link. Once it is offline
      // the timer goes on, because each attempt checks the link again.
      if (!sessionOf(c_).offline) stop();
      else sync(false);
    }
  });
  ref.listen(airplaneModeProvider, [this](const bool*, const bool&) { sync(false); });
  ref.listen(socketConnectedProvider, [this](const bool*, const bool& connected) {
    if (!connected) sync(true);
  });
  ref.onDispose([this] { timer_.cancel(); });
  auto alive = life_.token();
  // Posted so that the first attempt starts after the constructor has returned, not in the middle
  // of it.
  platform::postToMain([this, alive] {
    if (!alive.expired()) sync(true);
  });
}

OfflineRetryLoop::~OfflineRetryLoop() = default;

bool OfflineRetryLoop::shouldRun() {
  if (c_.read(airplaneModeProvider)) return false;
  const auto& s = sessionOf(c_);
  if (!s.ready() || !s.loggedIn() || !c_.read(appInForegroundProvider)) return false;
  // An offline session is retried whatever the link state says, since that state may be stale; a
  // session that only lost its socket waits while the link is known to be down.
  if (s.offline) return true;
  return !c_.read(socketConnectedProvider) && !linkKnownDown(c_.read(networkLinkProvider));
}

// Either sign is enough here, whereas isOfflineProvider needs both.
bool OfflineRetryLoop::cutOff() { return sessionOf(c_).offline || !c_.read(socketConnectedProvider); }

void OfflineRetryLoop::stop() {
  timer_.cancel();
  failures_ = 0;
}

// Replaces the timer with one whose period fits the current failure count. It is called again
// after an attempt, which is how the period grows.
void OfflineRetryLoop::reschedule() {
  timer_.cancel();
  if (!shouldRun()) return;
  auto alive = life_.token();
  timer_ = platform::Timer::periodic(intervalFor(failures_), [this, alive] {
    if (!alive.expired()) attempt(false).detach();
  });
}

void OfflineRetryLoop::sync(bool immediate) {
  if (!shouldRun()) return stop();
  reschedule();
  if (immediate) attempt(true).detach();
}

// One attempt to go online. A forced one ignores the minimum gap, but neither kind runs beside
// another attempt or when shouldRun says no.
Task<void> OfflineRetryLoop::attempt(bool forced) {
  if (inFlight_ || !shouldRun()) co_return;
  const auto now = platform::clock().steadyNow();
  // A timer tick that comes 1.5 s after a forced attempt began is dropped, and a full interval
  // starts anew.
  if (!forced && lastStart_ && now - *lastStart_ < kMinGap) {
    reschedule();
    co_return;
  }
  lastStart_ = now;
  // Set before the first await, so a call arriving while this one is suspended returns at once.
  inFlight_ = true;
  const bool wasCutOff = cutOff();
  auto& c = c_;
  std::exception_ptr error;
  try {
    if (sessionOf(c).offline) {
      auto recheck = platform::state::notifierOf(c, networkLinkProvider).recheck();
      co_await platform::guarded(life_, std::move(recheck));
    }
    auto ensure = sessionNotifierOf(c).ensureRealtimeOnline();
    co_await platform::guarded(life_, std::move(ensure));
  } catch (...) {
    // The exception is held back until the flag is cleared and the timer set again; otherwise one
    // failure would block later attempts.
    error = std::current_exception();
  }
  inFlight_ = false;
  // Being cut off both before and after counts as a failure, whether or not something was thrown.
  // In a lasting outage the count goes 1, 2, 3 and the waits 4, 8, 16 s; any other outcome sets it
  // to 0.
  if (wasCutOff && cutOff()) failures_ = std::min(failures_ + 1, 5);
  else failures_ = 0;
  reschedule();
  if (error) std::rethrow_exception(error);
}

// Each wait begins when the previous attempt has ended. If attempts took no time, they would start
// 0.4, 2.4 and 7.4 s after the return to the foreground.
Task<void> OfflineRetryLoop::burst() {
  static constexpr std::chrono::milliseconds kWaits[] = {400ms, 2000ms, 5000ms};
  for (auto wait : kWaits) {
    auto pause = platform::delay(wait);
    co_await platform::guarded(life_, std::move(pause));
    if (!shouldRun()) co_return;
    auto run = attempt(true);
    // A failed attempt must not end the burst, so its exception is dropped and the next wait
    // follows.
    try {
      co_await platform::guarded(life_, std::move(run));
    } catch (...) {
    }
    if (!sessionOf(c_).offline && c_.read(socketConnectedProvider)) co_return;
  }
}

const platform::state::Provider<std::shared_ptr<OfflineRetryLoop>> offlineRetryProvider(
    [](platform::state::Ref& ref) { return std::make_shared<OfflineRetryLoop>(ref); }, {.name = "offlineRetryProvider"});

// ---- stuck-offline escalation ----

StuckOfflineEscalation::StuckOfflineEscalation(platform::state::Ref& ref) : c_(ref.container()) {
  ref.listen(sessionProvider, [this](const SessionState* prev, const SessionState& next) {
    const bool was = prev && prev->offline;
    if (next.offline && !was) {
      // The time is noted even when escalation is not allowed yet, for instance in the background,
      // so that time counts towards the 120 s.
      if (!stuckSince_) stuckSince_ = platform::clock().steadyNow();
      sync();
    } else if (!next.offline && was) {
      reset();
    }
  });
  ref.listen(appInForegroundProvider, [this](const bool*, const bool&) { sync(); });
  ref.listen(networkLinkProvider, [this](const NetworkLinkState*, const NetworkLinkState&) { sync(); });
  ref.listen(airplaneModeProvider, [this](const bool*, const bool&) { sync(); });
  ref.listen(socketConnectedProvider, [this](const bool*, const bool& connected) {
    // A connected socket ends the stuck period even if the session's offline flag is still set; a
    // later loss starts counting from zero.
    if (connected) reset();
    else sync();
  });
  ref.onDispose([this] { reset(); });
  auto alive = life_.token();
  platform::postToMain([this, alive] {
    if (!alive.expired()) sync();
  });
}

StuckOfflineEscalation::~StuckOfflineEscalation() = default;

// The link state is left out on purpose of this test: a tick rechecks the link itself, and the log
// line records it.
bool StuckOfflineEscalation::mayEscalate() {
  if (c_.read(airplaneModeProvider) || !c_.read(appInForegroundProvider)) return false;
  const auto& s = sessionOf(c_);
  return s.ready() && s.loggedIn() && s.offline && !c_.read(socketConnectedProvider);
}

void StuckOfflineEscalation::reset() {
  wait_.cancel();
  tick_.cancel();
  stuckSince_.reset();
  // Lets the next stuck period write its own log line.
  logged_ = false;
  inFlight_ = false;
}

void StuckOfflineEscalation::sync() {
  if (!mayEscalate()) {
    // While the session stays offline only the timers stop and the start time is kept, so a short
    // stay in the background does not restart the count.
    if (sessionOf(c_).offline) {
      wait_.cancel();
      tick_.cancel();
    } else {
      reset();
    }
    return;
  }
  const auto now = platform::clock().steadyNow();
  if (!stuckSince_) stuckSince_ = now;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - *stuckSince_);
  auto alive = life_.token();
  // The wait is what remains of the period: after 50 s offline it is 70 s. Events in between
  // replace the timer but not its deadline, which follows from the start time.
  if (elapsed < kStuckAfter) {
    tick_.cancel();
    wait_ = platform::Timer::once(kStuckAfter - elapsed, [this, alive] {
      if (!alive.expired()) start();
    });
  } else if (!tick_.isActive()) {
    // Reached only when no tick timer runs, so further events do not shift the 15 s rhythm.
    start();
  }
}

void StuckOfflineEscalation::start() {
  // Conditions are tested again because they may have changed while the wait timer ran.
  if (!mayEscalate()) return reset();
  if (!logged_) {
    logged_ = true;
    const long long seconds =
        stuckSince_ ? std::chrono::duration_cast<std::chrono::seconds>(platform::clock().steadyNow() - *stuckSince_).count()
                    : 120;
    const bool hasLink = c_.read(networkLinkProvider).hasLink;
    recordSessionEvent("stuck_offline_escalation after " + std::to_string(seconds) +
                       "s (hasLink=" + (hasLink ? "true" : "false") + ")");
  }
  // The first tick runs at once and the timer adds the rest, so reconnects are due at about 120,
  // 135 and 150 s.
  runTick().detach();
  auto alive = life_.token();
  tick_ = platform::Timer::periodic(kTick, [this, alive] {
    if (!alive.expired()) runTick().detach();
  });
}

Task<void> StuckOfflineEscalation::runTick() {
  // A tick that falls due while the previous one is still waiting is skipped.
  if (inFlight_) co_return;
  if (!mayEscalate()) {
    reset();
    co_return;
  }
  inFlight_ = true;
  auto& c = c_;
  std::exception_ptr error;
  try {
    // The link is checked first, so that the reconnect starts from a fresh link state.
    auto recheck = platform::state::notifierOf(c, networkLinkProvider).recheck();
    co_await platform::guarded(life_, std::move(recheck));
    auto force = sessionNotifierOf(c).forceReconnect();
    co_await platform::guarded(life_, std::move(force));
  } catch (...) {
    error = std::current_exception();
  }
  inFlight_ = false;
  // A failed tick leaves the timer running, and the next one tries again; only a tick without an
  // error goes on to test whether escalation is over.
  if (error) std::rethrow_exception(error);
  if (!mayEscalate()) reset();
}

const platform::state::Provider<std::shared_ptr<StuckOfflineEscalation>> stuckOfflineEscalationProvider(
    [](platform::state::Ref& ref) { return std::make_shared<StuckOfflineEscalation>(ref); },
    {.name = "stuckOfflineEscalationProvider"});

}  // namespace vantrel
