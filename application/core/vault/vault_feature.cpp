#include "application/core/vault/vault_feature.h"

#include "application/core/common/pref_reads.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/shell/preloaded_value.h"

namespace vantrel {

namespace {

PreloadedValue<VaultVideoUploadMode>& uploadMode() {
  static PreloadedValue<VaultVideoUploadMode> v(VaultVideoUploadMode::original);
  return v;
}

platform::Task<void> vaultStep(platform::state::ProviderContainer&) {
  uploadMode().set(loadSavedVaultVideoUploadMode());
  co_return;
}

}  // namespace

VaultVideoUploadMode loadSavedVaultVideoUploadMode() {
  return storedText("personal_vault_video_upload_mode") == "compressed" ? VaultVideoUploadMode::compressed
                                                                        : VaultVideoUploadMode::original;
}

VaultVideoUploadMode preloadedVaultVideoUploadMode() { return uploadMode().get(); }

void registerVaultFeature(FeatureRegistry& r) {
  r.addPreloadStep(6, "personal vault", vaultStep);
  // The vault notifier syncs 400 ms after the last of these while the vault is unlocked.
  r.addRealtimeSubscription(kPersonalVaultChanged, ServiceWatchScope::signedIn);
}

}  // namespace vantrel
