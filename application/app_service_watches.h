#pragma once
// The app-wide background services the root view keeps alive by watching them: some for the
// view's whole life, some only while a user is signed in. Each is a named slot; a subsystem that
// is built later installs its watch under its provider's name, and an empty slot watches nothing.
#include <functional>
#include <string>
#include <vector>

#include "platform/async/subscription.h"
#include "platform/state/provider_container.h"

namespace vantrel {

enum class ServiceWatchScope { appLifetime, signedIn };

struct AppServiceWatch {
  std::string name;  // the watched provider's name
  ServiceWatchScope scope;
  // Subscribes to the provider; the subscription keeps it alive.
  std::function<platform::Subscription(platform::state::ProviderContainer&)> watch;
};

// In the order the root view subscribes them.
std::vector<AppServiceWatch>& appServiceWatches();
// Fills (or replaces) the slot with that name; false when there is no such slot.
bool setAppServiceWatch(const std::string& name,
                        std::function<platform::Subscription(platform::state::ProviderContainer&)> watch);

// Subscribes every filled slot of the scope.
std::vector<platform::Subscription> watchAppServices(platform::state::ProviderContainer& c,
                                                            ServiceWatchScope scope);

// Watches a provider for its side effects only.
template <class P>
platform::Subscription keepAlive(platform::state::ProviderContainer& c, const P& provider) {
  return c.listen(provider, [](const auto*, const auto&) {});
}

}  // namespace vantrel
