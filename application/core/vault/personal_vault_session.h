#pragma once
// The personal vault's session: its master key while unlocked (never logged or stored), the idle
// auto-lock, and the lock holds that keep it unlocked while a transfer runs. The vault itself
// unlocks it; after every start it is locked.
#include <chrono>
#include <optional>
#include <string>

#include "application/models/common/json_time.h"
#include "platform/async/timer.h"
#include "platform/state/providers.h"

namespace vantrel {

struct PersonalVaultSessionState {
  std::optional<std::string> masterKey;
  std::optional<Timestamp> unlockedAt;
  bool unlocked() const { return masterKey.has_value(); }
  bool operator==(const PersonalVaultSessionState&) const = default;
};

class PersonalVaultSessionNotifier : public platform::state::Notifier<PersonalVaultSessionState> {
 public:
  // Idle time after which the vault locks itself, counted from the last unlock, touch or the end
  // of the last hold. Timers run on the process clock, so tests move it with a fake clock.
  static constexpr std::chrono::seconds kIdleLock{300};

  PersonalVaultSessionState build() override;
  // Sets (or replaces) the key and restarts the idle period unless a hold is active.
  void unlock(std::string masterKey);
  // Drops the key, unless a lock hold is active (such a request is not remembered).
  void lock();
  // The user did something in the open vault: the idle period starts again.
  void touch();
  bool isUnlocked() const { return state().unlocked(); }
  void beginLockHold();
  void endLockHold();
  int lockHolds() const { return holds_; }
  bool idleTimerRunning() const { return idle_.isActive(); }

 private:
  void restartIdle();

  int holds_ = 0;
  platform::Timer idle_;
};

extern const platform::state::NotifierProvider<PersonalVaultSessionNotifier> personalVaultSessionProvider;

// Keeps the vault open for the life of the object (a transfer, a picker).
class PersonalVaultLockHold {
 public:
  explicit PersonalVaultLockHold(PersonalVaultSessionNotifier& session) : session_(&session) { session.beginLockHold(); }
  ~PersonalVaultLockHold() {
    if (session_) session_->endLockHold();
  }
  PersonalVaultLockHold(const PersonalVaultLockHold&) = delete;
  PersonalVaultLockHold& operator=(const PersonalVaultLockHold&) = delete;

 private:
  PersonalVaultSessionNotifier* session_;
};

}  // namespace vantrel
