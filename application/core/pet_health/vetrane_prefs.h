#pragma once
// When pet health is shown and what the home reads of it: the service's status, the gate
// (tracker access and the service's admission), and the weight changes, refreshed hourly while
// the gate is open and kept offline in the pet-health cache.
#include <chrono>
#include <optional>
#include <vector>

#include "application/core/pet_health/vetrane_refreshed_list.h"
#include "application/core/pet_health/vetrane_service.h"
#include "application/models/pet_health/vetrane_models.h"
#include "platform/state/providers.h"

namespace vantrel {

// The service's status: all off without tracker access or signed out (signing out also clears
// the pet-health cache); offline, the last known (else the cached) status; online, a fresh
// answer (then stored), falling back to the last known and the cached one.
extern const platform::state::FutureProvider<VetraneStatus> vetraneStatusProvider;
// Pet health is shown: tracker access and a known status with `enabled` and `access`.
extern const platform::state::Provider<bool> vetraneShowHealthProvider;

class VetraneWeightDiffsNotifier : public VetraneRefreshedList<VetraneWeightDiff> {
 public:
  static constexpr std::chrono::seconds kPeriod{3600};
  VetraneWeightDiffsNotifier() : VetraneRefreshedList(kPeriod) {}

 private:
  platform::Task<std::vector<VetraneWeightDiff>> fetchFromServer() override;
  platform::Task<std::optional<std::vector<VetraneWeightDiff>>> readCached() override;
};
extern const platform::state::AsyncNotifierProvider<VetraneWeightDiffsNotifier> vetraneWeightDiffsProvider;
// Watches the weight changes, so the root keeps the notifier (and its timer) while signed in.
extern const platform::state::Provider<int> vetraneWeightDiffsBootstrapProvider;

}  // namespace vantrel
