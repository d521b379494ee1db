#pragma once
// When pet health is shown and what the home reads of it: the service's status, the gate
// (tracker access and the service's admission), and the weight changes, refreshed hourly while
// the gate is open and kept offline in the pet-health cache.
#include <chrono>
#include <optional>
#include <vector>

#include "application/core/pet_health/vetrane_service.h"
#include "application/models/pet_health/vetrane_models.h"
#include "platform/async/timer.h"
#include "platform/state/providers.h"

namespace vantrel {

// The service's status: all off without tracker access or signed out (signing out also clears
// the pet-health cache); offline, the last known (else the cached) status; online, a fresh
// answer (then stored), falling back to the last known and the cached one.
extern const platform::state::FutureProvider<VetraneStatus> vetraneStatusProvider;
// Pet health is shown: tracker access and a known status with `enabled` and `access`.
extern const platform::state::Provider<bool> vetraneShowHealthProvider;

class VetraneWeightDiffsNotifier : public platform::state::AsyncNotifier<std::vector<VetraneWeightDiff>> {
 public:
  static constexpr std::chrono::seconds kPeriod{3600};
  platform::Task<std::vector<VetraneWeightDiff>> build() override;
  // Fetches now while pet health shows and the app is online (dropped while one runs); a failure
  // keeps what is shown, or shows the cached list when nothing is.
  platform::Task<void> refresh();
  bool refreshScheduled() const { return timer_.isActive(); }

 private:
  platform::Task<std::vector<VetraneWeightDiff>> fetchOnline();
  platform::Task<std::vector<VetraneWeightDiff>> cachedOr(std::vector<VetraneWeightDiff> fallback);
  void scheduleNext();
  platform::Task<void> tick();
  void refreshIfStale();

  platform::Timer timer_;
  std::optional<std::chrono::steady_clock::time_point> lastFetch_;
  bool inFlight_ = false;
};
extern const platform::state::AsyncNotifierProvider<VetraneWeightDiffsNotifier> vetraneWeightDiffsProvider;
// Watches the weight changes, so the root keeps the notifier (and its timer) while signed in.
extern const platform::state::Provider<int> vetraneWeightDiffsBootstrapProvider;

}  // namespace vantrel
