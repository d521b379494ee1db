#pragma once
// The personal vault's session: its master key while unlocked (never logged or stored), and the
// lock holds that keep it unlocked while a transfer runs. The vault itself unlocks it.
#include <optional>
#include <string>

#include "application/models/common/json_time.h"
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
  PersonalVaultSessionState build() override { return {}; }
  void unlock(std::string masterKey);
  // Drops the key, unless a lock hold is active.
  void lock();
  void beginLockHold() { ++holds_; }
  void endLockHold() {
    if (holds_ > 0) --holds_;
  }

 private:
  int holds_ = 0;
};

extern const platform::state::NotifierProvider<PersonalVaultSessionNotifier> personalVaultSessionProvider;

}  // namespace vantrel
