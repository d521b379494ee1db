#pragma once
// The identity the application presents (title, splash icon); fixed for the process.
#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

struct AppIdentityOption {
  int index = 0;
  std::string displayName;
  std::string lightIconAsset;
  std::optional<std::string> darkIconAsset;
  bool operator==(const AppIdentityOption&) const = default;
  // The asset for the theme's brightness.
  const std::string& iconFor(bool dark) const { return dark && darkIconAsset ? *darkIconAsset : lightIconAsset; }
};

const AppIdentityOption& appIdentityOption(int index);  // index clamped to 0..1
inline constexpr const char* kAppIdentityIndexKey = "app_identity_index";

// Reads the stored index (missing or 0 gives 0, anything else 1) and writes back a differing one.
platform::Task<int> loadSavedIdentityIndex();
void preloadAppIdentityIndex(int index);
int preloadedAppIdentityIndex();

class AppIdentityNotifier : public platform::state::Notifier<AppIdentityOption> {
 public:
  AppIdentityOption build() override { return appIdentityOption(preloadedAppIdentityIndex()); }
};
extern const platform::state::NotifierProvider<AppIdentityNotifier> appIdentityProvider;

}  // namespace vantrel
