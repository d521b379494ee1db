/*
 * Keeps the vault's video upload mode in three places that move together: the notifier's state, a
 * process-wide preloaded value and the preferences. The start-up step copies the saved text into
 * the preloaded value, from which the notifier builds its state. Later changes pass through
 * setMode, which updates all three.
 */
#include "application/core/vault/vault_feature.h"

#include "application/core/common/pref_reads.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/shell/preloaded_value.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

PreloadedValue<VaultVideoUploadMode>& uploadMode() {
  // Built on the first call, so it does not depend on the order in which static objects elsewhere
  // are set up.
  static PreloadedValue<VaultVideoUploadMode> v(VaultVideoUploadMode::original);
  return v;
}

platform::Task<void> vaultStep(platform::state::ProviderContainer&) {
  uploadMode().set(loadSavedVaultVideoUploadMode());
  co_return;
}

}  // namespace

VaultVideoUploadMode loadSavedVaultVideoUploadMode() {
  // Text other than "compressed" counts as original, so an unknown saved word falls back to the
  // unchanged file.
  return storedText(kVaultVideoUploadModeKey) == "compressed" ? VaultVideoUploadMode::compressed
                                                                        : VaultVideoUploadMode::original;
}

VaultVideoUploadMode preloadedVaultVideoUploadMode() { return uploadMode().get(); }

void VaultVideoUploadModeNotifier::setMode(VaultVideoUploadMode mode) {
  setState(mode);
  uploadMode().set(mode);
  // These words must match the comparison in loadSavedVaultVideoUploadMode, or the choice is lost
  // at the next start.
  platform::prefs::Preferences::instance().setString(kVaultVideoUploadModeKey,
                                                     mode == VaultVideoUploadMode::compressed ? "compressed" : "original");
}

void VaultVideoUploadModeNotifier::toggle() {
  setMode(state() == VaultVideoUploadMode::original ? VaultVideoUploadMode::compressed : VaultVideoUploadMode::original);
}

const platform::state::NotifierProvider<VaultVideoUploadModeNotifier> vaultVideoUploadModeProvider(
    {.name = "vaultVideoUploadMode"});

void registerVaultFeature(FeatureRegistry& r) {
  r.addPreloadStep(6, "personal vault", vaultStep);
  // The vault notifier syncs 400 ms after the last of these while the vault is unlocked.
  r.addRealtimeSubscription(kPersonalVaultChanged, ServiceWatchScope::signedIn);
}

}  // namespace vantrel
