#pragma once
// The vault's side of the media bank's moves into the vault: one bank item is staged in the
// vault's private folder, uploaded as a vault item through the upload queue, and confirmed by
// a fresh read of the server's vault.
#include <optional>
#include <string>

#include "application/models/media/media_bank_item.h"
#include "platform/async/task.h"

namespace platform::state {
class ProviderContainer;
}

namespace vantrel {

// The registered vault item's id, none when the copy did not arrive (the staged file is gone
// either way).
platform::Task<std::optional<std::string>> copyBankItemIntoVault(platform::state::ProviderContainer& container,
                                                                 MediaBankItem item);
// Whether the server's vault holds a live item `id` now.
platform::Task<bool> vaultServerListsItem(platform::state::ProviderContainer& container, std::string id);

class FeatureRegistry;
// Installs both as the media bank's vault transfer port, over the app's provider container.
void registerVaultTransferFeature(FeatureRegistry& registry);

}  // namespace vantrel
