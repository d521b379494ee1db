#pragma once
// Keeps the tracked pets (and the current vitals they carry) fresh for the pet-health screens:
// a pets refresh at most every 300 s unless forced. The home's pull to refresh forces one.
#include <chrono>
#include <optional>

#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

struct KittenVitalsHistoryState {
  // When this notifier last refreshed the pets.
  std::optional<std::chrono::system_clock::time_point> lastPetsRefreshAt;
  bool operator==(const KittenVitalsHistoryState&) const = default;
};

class KittenVitalsHistoryNotifier : public platform::state::Notifier<KittenVitalsHistoryState> {
 public:
  static constexpr std::chrono::seconds kPetsStaleAfter{300};
  KittenVitalsHistoryState build() override { return {}; }
  // Signed in and online: loads the tracked pets if needed, then, with tracker access, refreshes
  // them when forced or when the last refresh is 300 s old or more (or never happened).
  platform::Task<void> refreshPetsIfStale(bool force = false);
};
// Session scope: signing out forgets the last refresh.
extern const platform::state::NotifierProvider<KittenVitalsHistoryNotifier> kittenVitalsHistoryProvider;

}  // namespace vantrel
