#pragma once
// The vault's side of the moves between the media bank shelf and the vault. Into the vault: the
// shelf file is staged in the vault's private folder, encrypted and uploaded as a vault job, and
// confirmed by a fresh sync that lists it registered. Out of the vault: each item is decrypted,
// uploaded to the media bank, confirmed by a fresh read of the bank, and only then deleted from
// the vault. The vault stays open while either runs; a failed item stays where it was.
#include <optional>
#include <string>
#include <vector>

#include "application/core/media/media_bank_transfer.h"
#include "application/models/vault/personal_vault_item.h"

namespace vantrel {

// StateError "Vault locked" while the vault is locked.
platform::Task<MediaBankTransferResult> moveVaultToShelf(platform::state::ProviderContainer& container,
                                                         std::vector<PersonalVaultItem> items);

// The port the media bank moves into the vault through; the copy's key is its blob URL, which
// stays the same when the server registers the item under an id of its own.
VaultTransferPort personalVaultTransferPort(platform::state::ProviderContainer& container);

}  // namespace vantrel
