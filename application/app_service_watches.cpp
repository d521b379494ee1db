#include "application/app_service_watches.h"

#include "application/core/session/app_feature_flags.h"
#include "application/core/network/network_reachability.h"
#include "application/core/data/presence_heartbeat.h"
#include "application/device_issue_log_bootstrap.h"

namespace vantrel {

using platform::state::ProviderContainer;

std::vector<AppServiceWatch>& appServiceWatches() {
  using S = ServiceWatchScope;
  static std::vector<AppServiceWatch> watches = {
      // Offline retry loop and stuck-offline escalation: installed by the connectivity owner.
      {"offlineRetryProvider", S::appLifetime, {}},
      {"stuckOfflineEscalationProvider", S::appLifetime, {}},
      {"airplaneModeProvider", S::appLifetime, [](ProviderContainer& c) { return keepAlive(c, airplaneModeProvider); }},
      {"networkLinkProvider", S::appLifetime, [](ProviderContainer& c) { return keepAlive(c, networkLinkProvider); }},
      {"networkReachabilityBootstrapProvider", S::appLifetime,
       [](ProviderContainer& c) { return keepAlive(c, networkReachabilityBootstrapProvider); }},
      {"presenceHeartbeatProvider", S::appLifetime,
       [](ProviderContainer& c) { return keepAlive(c, presenceHeartbeatProvider); }},
      {"offlineDebugLogBootstrapProvider", S::appLifetime, {}},
      {"deviceIssueLogBootstrapProvider", S::appLifetime,
       [](ProviderContainer& c) { return keepAlive(c, deviceIssueLogBootstrapProvider); }},
      {"appFeatureFlagsProvider", S::signedIn, [](ProviderContainer& c) { return keepAlive(c, appFeatureFlagsProvider); }},
      {"homeWeatherBootstrapProvider", S::signedIn, {}},
      {"vetraneWeightDiffsBootstrapProvider", S::signedIn, {}},
      {"vetraneKittensListBootstrapProvider", S::signedIn, {}},
      // Does nothing in this build.
      {"kittenInChatAlertBootstrapProvider", S::signedIn, {}},
      {"nudgeSocketBootstrapProvider", S::signedIn, {}},
      {"e2eConversationSyncProvider", S::signedIn, {}},
  };
  return watches;
}

bool setAppServiceWatch(const std::string& name, std::function<platform::Subscription(ProviderContainer&)> watch) {
  for (auto& w : appServiceWatches())
    if (w.name == name) {
      w.watch = std::move(watch);
      return true;
    }
  return false;
}

std::vector<platform::Subscription> watchAppServices(ProviderContainer& c, ServiceWatchScope scope) {
  std::vector<platform::Subscription> subs;
  for (const auto& w : appServiceWatches())
    if (w.scope == scope && w.watch) subs.push_back(w.watch(c));
  return subs;
}

}  // namespace vantrel
