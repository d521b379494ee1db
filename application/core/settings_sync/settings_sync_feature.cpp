#include "application/core/settings_sync/settings_sync_feature.h"

#include "application/core/shell/feature_registry.h"

namespace vantrel {

// The cloud service is not built yet: its notice is declared, and counted, while signed in.
void registerSettingsSyncFeature(FeatureRegistry& r) {
  r.addRealtimeSubscription(kSettingsSyncUpdated, ServiceWatchScope::signedIn);
}

}  // namespace vantrel
