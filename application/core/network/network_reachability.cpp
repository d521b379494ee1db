/*
 * Tracks whether the device has a network link and derives from it, the airplane mode and the
 * session's offline flag whether networking is paused. Reports from the connectivity service, by
 * the first query, the change stream or recheck, all pass through apply, which accepts a present
 * link at once but has a loss confirmed by a second query. The providers at the end recompute the
 * derived flags when an input changes. The bootstrap provider listens to the same link state and
 * calls the session's installed actions when the link goes or returns.
 */
#include "application/core/network/network_reachability.h"

#include <glib.h>

#include "platform/async/async.h"

namespace vantrel {

using platform::state::Ref;

namespace {

// A function-local static is built on first use, so the actions can be installed or read whatever
// the initialization order of other globals.
NetworkReachabilityActions& actions() {
  static NetworkReachabilityActions a;
  return a;
}

void logDebug(const std::string& line) { g_message("%s", line.c_str()); }

}  // namespace

void setNetworkReachabilityActions(NetworkReachabilityActions a) { actions() = std::move(a); }

// An unchecked link never counts as missing: airplane mode off with {hasLink true, checked false}
// gives false, and only {false, true} gives true without airplane mode.
bool deviceHasNoInternet(bool airplaneMode, const NetworkLinkState& link) {
  return airplaneMode || (link.checked && !link.hasLink);
}

bool networkPaused(bool airplaneMode, const NetworkLinkState& link, bool sessionOffline) {
  return deviceHasNoInternet(airplaneMode, link) || sessionOffline;
}

NetworkLinkState NetworkLinkNotifier::build() {
  ref().onDispose([this] {
    confirmation_.cancel();
    // Dropping the subscription and clearing started_ together lets a later build() run the first
    // query and subscribe afresh; service_ is kept for that.
    subscription_ = {};
    started_ = false;
  });
  if (!service_) service_ = makeConnectivityService();
  // Starts once the current work has finished, not inside the first read.
  auto alive = lifetime();
  platform::postToMain([this, alive] {
    // The token is tested first because mounted() itself needs a living notifier; the posted
    // closure may run after this one is gone.
    if (!alive.expired() && mounted()) start().detach();
  });
  return {};
}

platform::Task<void> NetworkLinkNotifier::start() {
  if (started_) co_return;
  started_ = true;
  try {
    auto check = service_->checkConnectivity();
    ConnectivityReport report = co_await platform::guarded(*this, std::move(check));
    apply(report);
    if (!subscription_.isActive()) {
      subscription_ = service_->changes().listen([this](const ConnectivityReport& r) { apply(r); });
    }
  } catch (const std::exception& e) {
    logDebug(std::string("NetworkLinkNotifier: ") + e.what());
    started_ = false;
  }
}

// Not guarded: its awaiters (the offline loops) go on after it whether or not this notifier lives.
platform::Task<void> NetworkLinkNotifier::recheck() {
  // Taken before the suspension, as the notifier may be destroyed during the query; after it,
  // neither apply nor the log is reached without testing the token.
  auto alive = lifetime();
  try {
    ConnectivityReport report = co_await service_->checkConnectivity();
    if (alive.expired()) co_return;
    apply(report);
  } catch (const std::exception& e) {
    if (alive.expired()) co_return;
    logDebug(std::string("NetworkLinkNotifier.recheck: ") + e.what());
  }
}

void NetworkLinkNotifier::noteServerReachable() {
  // A confirmation still waiting from an earlier loss report would otherwise query again and could
  // set the link back to lost.
  confirmation_.cancel();
  setLink(true);
}

void NetworkLinkNotifier::apply(const ConnectivityReport& report) {
  if (reportHasLink(report)) {
    confirmation_.cancel();
    setLink(true);
    return;
  }
  const NetworkLinkState& s = state();
  // A loss already published needs no second confirmation, so repeated empty reports change
  // nothing here.
  if (s.checked && !s.hasLink) return;
  // Until the confirmation ends the old state stands. With the first report empty, it remains
  // {true, false} for the 2000 ms wait and the query after it.
  startConfirmation();
}

void NetworkLinkNotifier::startConfirmation() {
  confirmation_ = platform::Timer::once(kLossConfirmation, [this] { confirm().detach(); });
}

platform::Task<void> NetworkLinkNotifier::confirm() {
  bool hasLink = false;
  try {
    auto check = service_->checkConnectivity();
    hasLink = reportHasLink(co_await platform::guarded(*this, std::move(check)));
  } catch (const std::exception&) {
    hasLink = false;  // a failing query counts as no link
  }
  if (!mounted()) co_return;
  setLink(hasLink);
}

void NetworkLinkNotifier::setLink(bool hasLink) { setState({hasLink, true}); }

const platform::state::NotifierProvider<NetworkLinkNotifier> networkLinkProvider({.name = "networkLink"});
const platform::state::NotifierProvider<AirplaneModeNotifier> airplaneModeProvider({.name = "airplaneMode"});
const platform::state::NotifierProvider<SessionOfflineFlagNotifier> sessionOfflineFlagProvider(
    {.name = "sessionOfflineFlag"});

const platform::state::Provider<bool> deviceHasNoInternetProvider(
    [](Ref& ref) { return deviceHasNoInternet(ref.watch(airplaneModeProvider), ref.watch(networkLinkProvider)); },
    {.name = "deviceHasNoInternet"});

const platform::state::Provider<bool> networkPausedProvider(
    [](Ref& ref) {
      return networkPaused(ref.watch(airplaneModeProvider), ref.watch(networkLinkProvider),
                           ref.watch(sessionOfflineFlagProvider));
    },
    {.name = "networkPaused"});

const platform::state::Provider<NetworkReachabilityBootstrap> networkReachabilityBootstrapProvider(
    [](Ref& ref) {
      ref.listen(networkLinkProvider, [](const NetworkLinkState* prev, const NetworkLinkState& next) {
        if (!prev || !next.checked) return;
        // A loss needs a checked link before it: {true, true} to {false, true} calls markDegraded,
        // while {true, false} to {false, true} at startup calls nothing. A return, {false, true}
        // to {true, true}, calls ensureRealtimeOnline.
        if (prev->checked && prev->hasLink && !next.hasLink) {
          if (actions().markDegraded) actions().markDegraded("network link lost");
        } else if (!prev->hasLink && next.hasLink) {
          if (actions().ensureRealtimeOnline) actions().ensureRealtimeOnline();
        }
      });
      return NetworkReachabilityBootstrap{};
    },
    {.name = "networkReachabilityBootstrap"});

}  // namespace vantrel
