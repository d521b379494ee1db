#pragma once
// The signed-in user's contact connections (requests sent, received, accepted), reloaded on
// every realtime change; no local snapshot.
#include <string>
#include <string_view>
#include <vector>

#include "application/models/social/link_state.h"
#include "application/models/social/user_connection.h"
#include "application/core/common/record_vector.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

// Realtime events that refresh the connections.
inline constexpr std::string_view kConnectionRequest = "connection:request";
inline constexpr std::string_view kConnectionUpdated = "connection:updated";

class ConnectionsNotifier : public platform::state::AsyncNotifier<RecordVector<UserConnection>> {
 public:
  platform::Task<RecordVector<UserConnection>> build() override;
  platform::Task<void> refreshConnections();
  platform::Task<void> requestConnection(std::string userId);
  platform::Task<void> acceptConnection(std::string connectionId);
  platform::Task<void> declineConnection(std::string connectionId, bool silent = false);
  platform::Task<LinkState> linkStateWith(std::string userId);

  // Incoming pending requests of the current list, in list order.
  RecordVector<UserConnection> incomingPending() const;
  // Whether the signed-in user may chat with, and see the presence of, that user. Reads the
  // session, the users list and this list at call time.
  bool isConnectedWith(const std::string& userId);

 private:
  platform::Task<RecordVector<UserConnection>> fetch();
  platform::SubscriptionBag subscriptions_;
};

extern const platform::state::AsyncNotifierProvider<ConnectionsNotifier> connectionsProvider;

}  // namespace vantrel
