#include "application/screens/vault/vault_screens_feature.h"

#include "application/core/common/app_provider_container.h"
#include "application/core/shell/feature_registry.h"
#include "application/screens/vault/personal_vault_screen.h"

namespace vantrel {

void registerVaultScreensFeature(FeatureRegistry& r) {
  r.registerPage<PersonalVaultScreen>(
      [](const AppPage&) { return Gtk::make_managed<PersonalVaultScreen>(appProviderContainer()); });
  // Pausing the application locks the vault and brings back the PIN pad.
  r.addLifecycleListener([](const std::string& state) { PersonalVaultScreen::notifyLifecycle(state); });
}

}  // namespace vantrel
