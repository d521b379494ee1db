#pragma once
// The assistant's morning-routine switch: kept in the preference
// "orlaine_morning_routine_enabled" and, while signed in and online, told to the server. A change
// the server could not take stands locally; each time the session comes online the two are
// reconciled: a value the server holds wins, and a value set on this device goes to a server
// that holds none.
#include <cstdint>

#include "platform/async/single_flight.h"
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

inline constexpr const char* kMorningRoutinePrefKey = "orlaine_morning_routine_enabled";
inline constexpr const char* kMorningRoutinePath = "/api/users/me/orlaine-morning-routine";

class OrlaineMorningRoutineNotifier : public platform::state::Notifier<bool> {
 public:
  bool build() override;
  void hydrate(bool value) { setState(value); }
  // Sets the switch at once, stores it, then tells the server when it can be reached; done once
  // the server answered (or was skipped). Server failures are not passed on.
  platform::Task<void> setEnabled(bool on);
  // At most one at a time: a call while one runs is done when that one is; never fails.
  platform::Task<void> reconcileWithServer();

 private:
  platform::Task<void> reconcileOnce();
  platform::SingleFlight<void> reconcile_;
  // Counts the switch's local changes: a server answer read before the latest one is stale.
  std::uint64_t localChanges_ = 0;
};

extern const platform::state::NotifierProvider<OrlaineMorningRoutineNotifier> orlaineMorningRoutineProvider;

}  // namespace vantrel
