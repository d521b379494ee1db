/*
 * Declares the notifier that owns the ticket list and the event name it listens to. Readers watch
 * the list through the provider, and each action returns a task that ends after the server's
 * answer has been applied to that list. Actions that yield a ticket return the server's copy, not
 * the values passed in.
 */
#pragma once
// The feedback tickets this user sees, kept current by `feedback:changed` and reconnects.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/data/feedback_ticket.h"
#include "application/core/common/record_vector.h"
#include "platform/http/request.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

inline constexpr std::string_view kFeedbackChanged = "feedback:changed";

class FeedbackTicketsNotifier : public platform::state::AsyncNotifier<RecordVector<FeedbackTicket>> {
 public:
  platform::Task<RecordVector<FeedbackTicket>> build() override;
  platform::Task<void> refresh();
  platform::Task<FeedbackTicket> create(std::string kind, std::string body,
                                        std::optional<MediaInfo> media = std::nullopt);
  platform::Task<FeedbackTicket> createFromDebug(std::vector<nlohmann::json> entries);
  platform::Task<FeedbackTicket> fetchOne(std::string id);
  // An empty build version is allowed and is left out of the request.
  platform::Task<FeedbackTicket> resolve(std::string id, std::string buildVersion);
  platform::Task<FeedbackTicket> reopen(std::string id);
  platform::Task<void> deleteTicket(std::string id);

  // Takes a raw socket payload; one it cannot apply by itself causes a full reload.
  void onChanged(const nlohmann::json& payload);

 private:
  platform::Task<RecordVector<FeedbackTicket>> load();
  FeedbackTicket ticketOf(const platform::http::Response& res);
  void mergeTicket(FeedbackTicket t);
  void removeTicket(const std::string& id);
  // Holds listeners that capture `this`, so it is cleared on dispose as well as on rebuild.
  platform::SubscriptionBag subscriptions_;
};

extern const platform::state::AsyncNotifierProvider<FeedbackTicketsNotifier> feedbackTicketsProvider;

}  // namespace vantrel
