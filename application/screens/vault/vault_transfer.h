#pragma once
// Moving vault items onto the media bank shelf: each item is decrypted, uploaded to the media
// bank, confirmed by a fresh read of the bank, and only then deleted from the vault. The vault
// stays open while it runs; a failed item stays in the vault.
#include <optional>
#include <string>
#include <vector>

#include "application/core/media/media_bank_transfer.h"
#include "application/models/vault/personal_vault_item.h"

namespace vantrel {

// StateError "Vault locked" while the vault is locked.
platform::Task<MediaBankTransferResult> moveVaultToShelf(platform::state::ProviderContainer& container,
                                                         std::vector<PersonalVaultItem> items);

}  // namespace vantrel
