#include "application/core/vault/personal_vault_session.h"

#include <chrono>

namespace vantrel {

void PersonalVaultSessionNotifier::unlock(std::string masterKey) {
  const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  setState({std::move(masterKey), now});
}

void PersonalVaultSessionNotifier::lock() {
  if (holds_ > 0 || !state().unlocked()) return;
  setState({});
}

const platform::state::NotifierProvider<PersonalVaultSessionNotifier> personalVaultSessionProvider(
    {.name = "personalVaultSession", .scope = platform::state::Scope::session});

}  // namespace vantrel
