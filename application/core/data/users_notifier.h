#pragma once
// The server's users as the signed-in user sees them, with live presence: the local snapshot
// first (everyone offline), then the server, kept current by presence and user events.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/social/app_user.h"
#include "application/core/common/record_vector.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/state/providers.h"

namespace vantrel {

// Realtime events of the users state; the session follows `user:updated` too.
inline constexpr std::string_view kPresenceUpdate = "presence:update";
inline constexpr std::string_view kUserUpdated = "user:updated";

class UsersNotifier : public platform::state::AsyncNotifier<RecordVector<AppUser>> {
 public:
  static constexpr const char* kSnapshotKey = "users";
  static constexpr std::chrono::milliseconds kPresenceRefreshDelay{800};

  platform::Task<RecordVector<AppUser>> build() override;
  // Fetches the list and replaces the state on success; failures keep the previous list.
  platform::Task<void> refreshUsers();

  // The realtime handlers (public for the tests that feed payloads directly).
  void onPresence(const nlohmann::json& payload);
  void onUserUpdated(const nlohmann::json& payload);

 private:
  platform::Task<RecordVector<AppUser>> fetch();
  AppUser presenceUpdate(const AppUser& me, const AppUser& listed, bool online);
  AppUser mergeUserUpdate(const AppUser& me, const AppUser& listed, const AppUser& incoming, bool keepOnline);
  bool connectedWith(const std::string& userId);
  void schedulePresenceRefresh();

  platform::SubscriptionBag subscriptions_;
  platform::Timer presenceRefresh_;
};

// A user of the list by id; none when the list is none or lacks the id.
std::optional<AppUser> lookupAppUser(const std::vector<AppUser>* users, const std::string& id);
// Snapshot users as shown before the server answers: offline, without last seen.
RecordVector<AppUser> markedOffline(RecordVector<AppUser> users);

extern const platform::state::AsyncNotifierProvider<UsersNotifier> usersProvider;
extern const platform::state::ProviderFamily<std::optional<AppUser>, std::string> userByIdProvider;
extern const platform::state::ProviderFamily<bool, std::string> showPresenceToUserProvider;

}  // namespace vantrel
