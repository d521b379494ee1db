#pragma once
// The account's settings snapshot on the server: reading it, uploading this device's bundle as
// the new snapshot, applying it here on request, following the server's push when another
// device uploads, and remembering which snapshot this device last applied or uploaded. Nothing
// is ever applied without an explicit request. The state belongs to the signed-in account (the
// session scope), and so does the "last applied" mark, which a sign-out removes.
#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "application/models/common/json_time.h"
#include "application/models/settings_sync/settings_sync_records.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace platform::state {
class ProviderContainer;
}

namespace vantrel {

class FeatureRegistry;

inline constexpr const char* kSettingsSyncPath = "/api/users/me/settings-sync";
inline constexpr const char* kSettingsSyncLastAppliedKey = "settings_sync_last_applied_at_v1";
// The account the mark above was written for; a mark of another account reads as none.
inline constexpr const char* kSettingsSyncLastAppliedUserKey = "settings_sync_last_applied_user_v1";

struct SettingsSyncCloudState {
  bool loaded = false;   // a load ended (also a failed one), an upload succeeded or a push came
  bool loading = false;  // a load runs
  bool busy = false;     // an upload or an apply runs
  std::optional<SettingsSyncSnapshot> snapshot;
  std::optional<Timestamp> lastAppliedUpdatedAt;
  std::optional<std::string> error;

  // The snapshot is not newer than the one this device last applied or uploaded.
  bool alreadyApplied() const {
    return snapshot && lastAppliedUpdatedAt && snapshot->updatedAt <= *lastAppliedUpdatedAt;
  }
  bool operator==(const SettingsSyncCloudState&) const = default;
};

class SettingsSyncCloudNotifier : public platform::state::Notifier<SettingsSyncCloudState> {
 public:
  SettingsSyncCloudState build() override;
  // Single flight; never fails (a failure ends in `error`). Leaves `busy` as it is: an upload or
  // an apply that runs meanwhile still holds it.
  platform::Task<void> refresh();
  // Does nothing while an upload or an apply runs; fails with the failure after recording it.
  platform::Task<void> uploadThisDevice();
  // Applies the snapshot held when called through the owners' setters of `reader`; does nothing
  // without a snapshot or while busy; fails with the failure after recording it.
  platform::Task<void> applyCloudSnapshot(platform::state::ProviderContainer& reader);

 private:
  void onPushed(const nlohmann::json& payload);
  // A load or a busy step ends with the error shown.
  void endLoadWith(std::string error);
  void endBusyWith(std::string error);
  platform::Subscription sub_;
};

extern const platform::state::NotifierProvider<SettingsSyncCloudNotifier> settingsSyncCloudProvider;

// The stored mark for the signed-in user `userId`; none when absent, unreadable or another's.
std::optional<Timestamp> readSettingsSyncLastApplied(const std::string& userId);
void clearSettingsSyncLastApplied();

}  // namespace vantrel
