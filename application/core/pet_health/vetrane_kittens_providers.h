#pragma once
// The pets' health records as the screens read them: the pet list (refreshed every 900 s while
// pet health is shown, and on return to the foreground when older), each pet's record and its
// weekly summaries; all fall back to the pet-health cache offline or after a failure.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "application/core/pet_health/vetrane_refreshed_list.h"
#include "application/core/pet_health/vetrane_service.h"
#include "application/models/pet_health/vetrane_kitten.h"
#include "platform/state/providers.h"

namespace vantrel {

class VetraneKittensListNotifier : public VetraneRefreshedList<VetraneKitten> {
 public:
  static constexpr std::chrono::seconds kPeriod{900};
  VetraneKittensListNotifier() : VetraneRefreshedList(kPeriod) {}

 private:
  platform::Task<std::vector<VetraneKitten>> fetchFromServer() override;
  platform::Task<std::optional<std::vector<VetraneKitten>>> readCached() override;
};
extern const platform::state::AsyncNotifierProvider<VetraneKittensListNotifier> vetraneKittensListProvider;
// Watches the pet list, so the root keeps the notifier (and its timer) while signed in.
extern const platform::state::Provider<int> vetraneKittensListBootstrapProvider;

// One pet's record: online the server's (then cached with its summaries), else the cached one;
// offline without one "No cached kitten health data", signed out "Not logged in".
extern const platform::state::FutureProviderFamily<VetraneKitten, std::string> vetraneKittenDetailProvider;
// The pet's weekly summaries: empty while pet health is hidden; the cache offline or on failure.
extern const platform::state::FutureProviderFamily<std::vector<VetraneHealthSummary>, std::string>
    vetraneHealthSummaryHistoryProvider;
// Pet health shows from the cache because the app is offline.
extern const platform::state::Provider<bool> vetraneHealthShowingCachedProvider;

// At sign-out: forgets the statuses the process remembers, so the next user starts unknown.
void forgetVetraneStatusesForSignOut();

}  // namespace vantrel
