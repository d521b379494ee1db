#pragma once
// How far each tracked pet walked today: the server's daily-walk figures, polled on a schedule
// that follows the time of day, merged with the walk the pet records carry.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/pets/kitten_models.h"
#include "platform/async/single_flight.h"
#include "platform/async/timer.h"
#include "platform/state/providers.h"

namespace vantrel {

struct KittenDailyWalkState {
  std::map<std::string, double> metersByPetId;
  bool loading = false;     // a fetch runs before anything was known
  bool hasFetched = false;  // a value arrived at least once
  std::optional<std::string> dayKey;
  bool operator==(const KittenDailyWalkState&) const = default;
};

// The local calendar day of `now` ("2026-03-07") for a zone `offsetMinutes` east of UTC.
std::string kittenLocalDayKey(std::chrono::system_clock::time_point now, int offsetMinutes);
// Today's key on the process clock in the local time zone.
std::string kittenLocalDayKey();
// The local zone's offset from UTC at `now`, in whole minutes (positive east of UTC).
int kittenLocalOffsetMinutes(std::chrono::system_clock::time_point now);
// 600 s from 07:00 to 20:59, 3600 s from 21:00, 12,600 s before 07:00.
std::chrono::seconds kittenDailyWalkRefreshInterval(int localHour);
// The interval for the local hour of the process clock.
std::chrono::seconds kittenDailyWalkRefreshInterval();

// The pet's own walk counts when it is today's; the state's by the pet's id whatever its day;
// the larger when both exist.
std::optional<double> kittenWalkMetersFor(const TractivePet& pet, const KittenDailyWalkState& state,
                                          const std::string& todayKey);
std::optional<double> kittenWalkMetersFor(const TractivePet& pet, const KittenDailyWalkState& state);
// "640 m" below 1000 m (halves away from zero), "1.23 km" below 10 km, "12.3 km" from there.
std::string formatKittenWalkDistance(double meters);

// The state after a daily-walk answer: a fresh map (entries without a text `petId` skipped),
// loading off, fetched, the answer's day. A malformed answer throws.
KittenDailyWalkState kittenDailyWalkFromResponse(const nlohmann::json& body);
// Today's walks of the pet records merged in (the larger per pet); none when no pet has one.
std::optional<KittenDailyWalkState> kittenDailyWalkMergedWithPets(const KittenDailyWalkState& state,
                                                                  const std::vector<TractivePet>& pets,
                                                                  const std::string& todayKey);

class KittenDailyWalkNotifier : public platform::state::Notifier<KittenDailyWalkState> {
 public:
  KittenDailyWalkState build() override;
  // Fetches today's walks (joining a fetch that runs); never fails.
  platform::Task<void> refresh();
  // Whether a poll is scheduled (exactly one timer at a time).
  bool pollScheduled() const { return timer_.isActive(); }

 private:
  platform::Task<void> fetch();
  void scheduleNext();
  platform::Task<void> poll();

  platform::SingleFlight<void> flight_;
  platform::Timer timer_;
};
extern const platform::state::NotifierProvider<KittenDailyWalkNotifier> kittenDailyWalkProvider;

// Makes sure the tracked pets are loaded, then refreshes today's walks.
platform::Task<void> refreshKittenDailyWalk(platform::state::ProviderContainer& container);

}  // namespace vantrel
