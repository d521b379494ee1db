/*
 * Keeps the master key in the session state until lock() clears it, by call or by the idle timer.
 * Open holds stop that timer and block locking.
 */
#include "application/core/vault/personal_vault_session.h"

#include "platform/async/clock.h"

namespace vantrel {

PersonalVaultSessionState PersonalVaultSessionNotifier::build() {
  ref().onDispose([this] { idle_.cancel(); });
  return {};
}

void PersonalVaultSessionNotifier::unlock(std::string masterKey) {
  idle_.cancel();
  // The notifier's masterKey() compares this time, in microseconds, with its last reset and
  // refuses a key unlocked at or before it.
  const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(platform::clock().wallNow());
  setState({std::move(masterKey), now});
  if (holds_ == 0) restartIdle();
}

void PersonalVaultSessionNotifier::lock() {
  // A lock asked for during a hold is dropped, not queued; the last endLockHold starts a full idle
  // period instead.
  if (holds_ > 0) return;
  idle_.cancel();
  if (state().unlocked()) setState({});
}

void PersonalVaultSessionNotifier::touch() {
  if (!state().unlocked()) return;
  idle_.cancel();
  if (holds_ == 0) restartIdle();
}

void PersonalVaultSessionNotifier::beginLockHold() {
  ++holds_;
  idle_.cancel();
}

void PersonalVaultSessionNotifier::endLockHold() {
  if (holds_ > 0) --holds_;
  if (holds_ == 0 && state().unlocked()) touch();
}

void PersonalVaultSessionNotifier::restartIdle() {
  idle_ = platform::Timer::once(std::chrono::duration_cast<std::chrono::milliseconds>(kIdleLock), [this] { lock(); });
}

const platform::state::NotifierProvider<PersonalVaultSessionNotifier> personalVaultSessionProvider(
    {.name = "personalVaultSession", .scope = platform::state::Scope::session});

}  // namespace vantrel
