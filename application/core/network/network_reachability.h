#pragma once
// Whether the device has a network link at all (independent of the server), the in-app airplane
// mode, the flags derived from both, and the bootstrap that turns link changes into session
// actions.

#include <functional>
#include <memory>
#include <string>

#include "application/core/network/connectivity_service.h"
#include "platform/async/subscription.h"
#include "platform/async/timer.h"
#include "platform/state/state.h"

namespace vantrel {

struct NetworkLinkState {
  bool hasLink = true;   // until the first report the application assumes a link
  bool checked = false;  // determined at least once since start
  bool operator==(const NetworkLinkState&) const = default;
};

class NetworkLinkNotifier : public platform::state::Notifier<NetworkLinkState> {
 public:
  NetworkLinkState build() override;
  // Queries the connectivity service now and applies the answer as a report.
  platform::Task<void> recheck();
  // An answer from the server proves a link.
  void noteServerReachable();

  static constexpr std::chrono::milliseconds kLossConfirmation{2000};

 private:
  platform::Task<void> start();
  void apply(const ConnectivityReport& report);
  void startConfirmation();
  platform::Task<void> confirm();
  void setLink(bool hasLink);

  std::shared_ptr<ConnectivityService> service_;
  bool started_ = false;
  platform::Subscription subscription_;
  platform::Timer confirmation_;
};

class AirplaneModeNotifier : public platform::state::Notifier<bool> {
 public:
  bool build() override { return false; }
};

// The session's offline flag, published by the session; the paused test depends on it alone.
class SessionOfflineFlagNotifier : public platform::state::Notifier<bool> {
 public:
  bool build() override { return false; }
  void set(bool offline) { setState(offline); }
};

// What the bootstrap asks of the session; the session installs its own operations.
struct NetworkReachabilityActions {
  std::function<void(const std::string& reason)> markDegraded;
  std::function<void()> ensureRealtimeOnline;
};
void setNetworkReachabilityActions(NetworkReachabilityActions actions);

// The rules of the derived flags, for tests and for the transport's pause test.
bool deviceHasNoInternet(bool airplaneMode, const NetworkLinkState& link);
bool networkPaused(bool airplaneMode, const NetworkLinkState& link, bool sessionOffline);

extern const platform::state::NotifierProvider<NetworkLinkNotifier> networkLinkProvider;
extern const platform::state::NotifierProvider<AirplaneModeNotifier> airplaneModeProvider;
extern const platform::state::NotifierProvider<SessionOfflineFlagNotifier> sessionOfflineFlagProvider;
extern const platform::state::Provider<bool> deviceHasNoInternetProvider;
extern const platform::state::Provider<bool> networkPausedProvider;
// No value; watching it keeps the bootstrap listening.
struct NetworkReachabilityBootstrap {
  bool operator==(const NetworkReachabilityBootstrap&) const = default;
};
extern const platform::state::Provider<NetworkReachabilityBootstrap> networkReachabilityBootstrapProvider;

}  // namespace vantrel
