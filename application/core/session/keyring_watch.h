#pragma once
// Whether the desktop keyring answers, followed for the whole process. While it does not
// (locked, absent), unsent messages and drafts are kept in clear (the local sealer's key of
// that run dies with it) and nothing needing the E2E identity can go; the state says so to the
// screens, which offer the keyring's own unlock prompt. The store is asked again every few
// seconds without a prompt. Once the keyring answers: the stored sealing key replaces the run's
// key, the clear rows are sealed at once, and the queued sends and the E2E key upload go on.
#include <chrono>

#include "platform/async/guarded.h"
#include "platform/async/single_flight.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/state/providers.h"

namespace vantrel {

class AppSecureStorage;

struct KeyringWatchState {
  bool locked = false;     // the store works from memory only
  bool unlocking = false;  // the unlock prompt is open
  bool operator==(const KeyringWatchState&) const = default;
};

class KeyringWatchNotifier : public platform::state::Notifier<KeyringWatchState> {
 public:
  static constexpr std::chrono::milliseconds kRecheckPeriod{3000};

  KeyringWatchState build() override;
  // The keyring's own unlock prompt; true once the keyring answers again (and its follow-up ran).
  platform::Task<bool> requestUnlock();
  // Asks the keyring now, without a prompt; true when it answers (and its follow-up ran).
  platform::Task<bool> recheck();

 private:
  AppSecureStorage& storage();
  void follow(bool memoryOnly);
  platform::Task<void> afterReturn();

  platform::Subscription changes_;
  platform::Timer poll_;
  platform::SingleFlight<void> followUp_;
  platform::TaskScope tasks_;
};
extern const platform::state::NotifierProvider<KeyringWatchNotifier> keyringWatchProvider;

}  // namespace vantrel
