#pragma once
// The journal's content key as the vault's master key for vaults made before the key was wrapped.
// The journal installs the port when it registers; without it such a vault cannot be opened
// ("Journal key unavailable").
#include <functional>
#include <optional>
#include <string>

#include "platform/async/task.h"

namespace platform::state {
class ProviderContainer;
}

namespace vantrel {

// The settled 32-byte journal key (it may ask the server), or a failure.
using JournalVaultKeyPort = std::function<platform::Task<std::string>(platform::state::ProviderContainer&)>;
void setJournalVaultKeyPort(std::optional<JournalVaultKeyPort> port);
const std::optional<JournalVaultKeyPort>& journalVaultKeyPort();

}  // namespace vantrel
