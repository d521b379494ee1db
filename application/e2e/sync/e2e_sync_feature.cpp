#include "application/e2e/sync/e2e_sync_feature.h"

#include "application/core/shell/feature_registry.h"

namespace vantrel {

// The sync is not built yet: its watch holds its place while signed in.
void registerE2eSyncFeature(FeatureRegistry& r) {
  r.addServiceWatch("e2eConversationSyncProvider", ServiceWatchScope::signedIn);
  r.addRealtimeSubscription(kE2eLinkVaultChanged, ServiceWatchScope::signedIn);  // key portability is not built yet
}

}  // namespace vantrel
