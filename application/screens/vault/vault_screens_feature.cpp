#include "application/screens/vault/vault_screens_feature.h"

#include "application/core/common/app_provider_container.h"
#include "application/core/shell/feature_registry.h"
#include "application/screens/vault/personal_vault_screen.h"
#include "application/screens/vault/vault_transfer.h"

namespace vantrel {

void registerVaultScreensFeature(FeatureRegistry& r) {
  r.registerPage<PersonalVaultScreen>(
      [](const AppPage&) { return Gtk::make_managed<PersonalVaultScreen>(appProviderContainer()); });
  // Pausing the application locks the vault and brings back the PIN pad.
  r.addLifecycleListener([](const std::string& state) { PersonalVaultScreen::notifyLifecycle(state); });
  // The media bank moves items into the vault through this side; the container is the one of
  // the moment of the move.
  VaultTransferPort port;
  port.copyIntoVault = [](const MediaBankItem& item) {
    return personalVaultTransferPort(appProviderContainer()).copyIntoVault(item);
  };
  port.confirmInVault = [](const std::string& key) {
    return personalVaultTransferPort(appProviderContainer()).confirmInVault(key);
  };
  setVaultTransferPort(std::move(port));
}

}  // namespace vantrel
