#pragma once
// Keeps the tracked pets (and the current vitals they carry) fresh for the pet-health screens:
// a forced pets refresh every 300 s while signed in, and unforced ones (session changes) at most
// that often. The home's pull to refresh forces one. Each pet's seven-day vitals history loads on
// demand and is kept in the pet-health cache, so it shows offline too; offline, and when the pets
// first arrive, the histories of pets with vitals are filled from that cache.
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/models/pets/kitten_vitals_day.h"

#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/state/providers.h"

namespace vantrel {

struct KittenVitalsHistoryState {
  std::map<std::string, std::vector<KittenVitalsDay>> daysByPetId;
  bool loading = false;     // a first history load runs
  bool hasFetched = false;  // a history arrived once (server or cache)
  // When this notifier last refreshed the pets.
  std::optional<std::chrono::system_clock::time_point> lastPetsRefreshAt;
  bool operator==(const KittenVitalsHistoryState&) const = default;
  std::vector<KittenVitalsDay> daysFor(const std::string& petId) const {
    const auto it = daysByPetId.find(petId);
    return it == daysByPetId.end() ? std::vector<KittenVitalsDay>{} : it->second;
  }
};

class KittenVitalsHistoryNotifier : public platform::state::Notifier<KittenVitalsHistoryState> {
 public:
  static constexpr std::chrono::seconds kPetsStaleAfter{300};
  static constexpr std::chrono::seconds kRecheckEvery{300};
  KittenVitalsHistoryState build() override;
  // Signed in and online: loads the tracked pets if needed, then, with tracker access, refreshes
  // them when forced or when the last refresh is 300 s old or more (or never happened).
  platform::Task<void> refreshPetsIfStale(bool force = false);
  // Signed in with tracker access: offline the cached history; online the server's seven days
  // (then cached), the cached copy when that fails.
  platform::Task<void> loadHistory(std::string petId);
  bool recheckScheduled() const { return recheck_.isActive(); }

 private:
  platform::Task<bool> useCached(std::string petId);
  // Pets with vitals and no history yet take their cached one.
  platform::Task<void> fillMissingFromCache();
  platform::Task<void> afterBuild(bool offline);
  platform::Task<void> recheckFired();
  void scheduleRecheck();
  platform::Timer recheck_;
};
// Session scope: signing out forgets the last refresh.
extern const platform::state::NotifierProvider<KittenVitalsHistoryNotifier> kittenVitalsHistoryProvider;
// Watches the notifier, so the root keeps it (and its recheck timer) while signed in.
extern const platform::state::Provider<int> kittenVitalsHistoryBootstrapProvider;

class LocalDb;
// A tracked pet's cached history ("vetrane:vitals:" + tracker id in the pet-health cache); none
// without a row. The health report reads it too.
platform::Task<std::optional<std::vector<KittenVitalsDay>>> readKittenVitalsCache(std::shared_ptr<LocalDb> db,
                                                                                 std::string petId);

// The tracked pets loaded, then a forced pets refresh (a phone's return to the foreground).
platform::Task<void> refreshKittenVitals(platform::state::ProviderContainer& container);

}  // namespace vantrel
