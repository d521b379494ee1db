#pragma once
// The app-wide background services the root view keeps alive by watching them, and the realtime
// events features handle app-wide: some for the view's whole life, some only while a user is
// signed in. Each feature registers its own (FeatureRegistry::addServiceWatch,
// addRealtimeSubscription); the root view subscribes them in registration order.
#include <vector>

#include "application/core/shell/feature_registry.h"
#include "platform/async/subscription.h"
#include "platform/state/provider_container.h"

namespace vantrel {

// Subscribes every registered watch of the scope, then every realtime subscription of the scope
// on the container's socket. Dropping the subscriptions ends both.
std::vector<platform::Subscription> watchAppServices(platform::state::ProviderContainer& c, ServiceWatchScope scope);

}  // namespace vantrel
