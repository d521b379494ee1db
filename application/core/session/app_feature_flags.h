#pragma once
// The server's application configuration: three module switches, the minimum client version still
// allowed and the newest published one. The last known copy is kept in the preferences store.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

namespace vantrel {

// Pushed when an administrator changes the flags.
inline constexpr std::string_view kAppConfigUpdated = "app_config_updated";

struct AppFeatureFlags {
  bool kittenModuleEnabled = true;
  bool issuesUiEnabled = true;
  bool diagnosticMenuEnabled = true;
  std::optional<std::string> minClientVersion;
  std::optional<std::string> liveClientVersion;

  // A switch is off only for the boolean false; a version only when it is "N.N.N" after trimming.
  static AppFeatureFlags fromJson(const nlohmann::json& j);
  nlohmann::ordered_json toJson() const;
  bool operator==(const AppFeatureFlags&) const = default;
};

inline constexpr const char* kAppFeatureFlagsPrefKey = "app_feature_flags_v1";

// The local copy, or the defaults (with a console line) when it is missing or damaged.
platform::Task<AppFeatureFlags> loadSavedAppFeatureFlags();
// The value the notifier starts from; the start-up bootstrap sets it from the local copy.
void setPreloadedAppFeatureFlags(AppFeatureFlags flags);

class AppFeatureFlagsNotifier : public platform::state::Notifier<AppFeatureFlags> {
 public:
  AppFeatureFlags build() override;
  // GET /api/app-config while signed in and online; never fails; calls do not overlap.
  platform::Task<void> refreshFromServer();
  // PATCH /api/admin/feature-flags; failures reach the caller and leave the state unchanged.
  platform::Task<AppFeatureFlags> patch(nlohmann::json changes);

 private:
  void onSession(bool signedIn, bool offline);
  void bindRealtime();
  bool signedInAndOnline();

  platform::Subscription pushes_;
  bool refreshing_ = false;
};

extern const platform::state::NotifierProvider<AppFeatureFlagsNotifier> appFeatureFlagsProvider;

}  // namespace vantrel
