/*
 * Keeps one process-wide port, empty until set; setting std::nullopt removes it, and readers get a
 * reference to the live slot.
 */
#include "application/core/vault/journal_vault_key_port.h"

namespace vantrel {

namespace {
std::optional<JournalVaultKeyPort>& slot() {
  static std::optional<JournalVaultKeyPort> port;
  return port;
}
}  // namespace

void setJournalVaultKeyPort(std::optional<JournalVaultKeyPort> port) { slot() = std::move(port); }
const std::optional<JournalVaultKeyPort>& journalVaultKeyPort() { return slot(); }

}  // namespace vantrel
