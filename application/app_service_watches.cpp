#include "application/app_service_watches.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "application/core/transport/socket_service.h"
#include "application/features.h"

namespace vantrel {

std::vector<platform::Subscription> watchAppServices(platform::state::ProviderContainer& c, ServiceWatchScope scope) {
  ensureFeaturesRegistered();
  std::vector<platform::Subscription> subs;
  // Copies: a watch may register another while it subscribes.
  const auto watches = featureRegistry().serviceWatches();
  for (const auto& w : watches)
    if (w.scope == scope && w.watch) subs.push_back(w.watch(c));
  const auto realtime = featureRegistry().realtimeSubscriptions();
  std::shared_ptr<SocketService> socket;
  for (const auto& r : realtime) {
    if (r.scope != scope) continue;
    if (!socket) socket = c.read(socketProvider);
    if (!socket) break;
    // Asked for even without a handler: that declares the event, so it is counted as traffic.
    auto stream = socket->events(r.event);
    if (!r.handle) continue;
    // The container outlives the root view that holds these subscriptions.
    subs.push_back(stream.listen([&c, handle = r.handle](const nlohmann::json& payload) { handle(c, payload); }));
  }
  return subs;
}

}  // namespace vantrel
