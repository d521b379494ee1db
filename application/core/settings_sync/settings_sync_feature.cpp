#include "application/core/settings_sync/settings_sync_feature.h"

#include "application/core/data/state_inputs.h"
#include "application/core/settings_sync/settings_sync_cloud.h"
#include "application/core/shell/feature_registry.h"
#include "platform/state/provider_container.h"

namespace vantrel {

void registerSettingsSyncFeature(FeatureRegistry& r) {
  // The cloud notifier follows the push itself; the event is declared while signed in.
  r.addRealtimeSubscription(kSettingsSyncUpdated, ServiceWatchScope::signedIn);
  // The "last applied" mark is the account's: a sign-out removes it.
  r.addServiceWatch("settingsSyncSignOut", ServiceWatchScope::appLifetime,
                    [](platform::state::ProviderContainer& c) {
                      return c.listen(signedInUserInputProvider,
                                      [](const std::optional<AppUser>* prev, const std::optional<AppUser>& next) {
                                        if (prev && *prev && !next) clearSettingsSyncLastApplied();
                                      });
                    });
}

}  // namespace vantrel
