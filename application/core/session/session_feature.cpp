/*
 * Hands the session's start-up work to the FeatureRegistry: one preload step for the saved feature
 * flags, and a list of service watches, each with the scope it lives in. Watches with a callback
 * keep their provider alive in the container they are given; the ones without a callback register
 * just a name and a scope.
 */
#include "application/core/session/session_feature.h"

#include "application/core/data/presence_heartbeat.h"
#include "application/core/network/network_reachability.h"
#include "application/core/session/app_feature_flags.h"
#include "application/core/shell/feature_registry.h"

namespace vantrel {

namespace {

platform::Task<void> appConfigurationStep(platform::state::ProviderContainer&) {
  // The saved flags are read to the end before they are set; if the read throws, nothing is set
  // and the failure leaves this step.
  setPreloadedAppFeatureFlags(co_await loadSavedAppFeatureFlags());
}

}  // namespace

void registerSessionFeature(FeatureRegistry& r) {
  using platform::state::ProviderContainer;
  using S = ServiceWatchScope;
  r.addPreloadStep(27, "app configuration", appConfigurationStep);
  // The offline retry loop and the stuck-offline escalation are kept alive by the start-up itself.
  r.addServiceWatch("offlineRetryProvider", S::appLifetime);
  r.addServiceWatch("stuckOfflineEscalationProvider", S::appLifetime);
  r.addServiceWatch("airplaneModeProvider", S::appLifetime,
                    [](ProviderContainer& c) { return keepAlive(c, airplaneModeProvider); });
  r.addServiceWatch("networkLinkProvider", S::appLifetime,
                    [](ProviderContainer& c) { return keepAlive(c, networkLinkProvider); });
  r.addServiceWatch("networkReachabilityBootstrapProvider", S::appLifetime,
                    [](ProviderContainer& c) { return keepAlive(c, networkReachabilityBootstrapProvider); });
  r.addServiceWatch("presenceHeartbeatProvider", S::appLifetime,
                    [](ProviderContainer& c) { return keepAlive(c, presenceHeartbeatProvider); });
  r.addServiceWatch("offlineDebugLogBootstrapProvider", S::appLifetime);
  // The one watch here tied to the signed-in scope instead of the app's lifetime.
  r.addServiceWatch("appFeatureFlagsProvider", S::signedIn,
                    [](ProviderContainer& c) { return keepAlive(c, appFeatureFlagsProvider); });
}

}  // namespace vantrel
