#pragma once
// The personal vault's start-up value: videos go up compressed, or as the unchanged file.
namespace vantrel {

class FeatureRegistry;

enum class VaultVideoUploadMode { original, compressed };
VaultVideoUploadMode loadSavedVaultVideoUploadMode();
VaultVideoUploadMode preloadedVaultVideoUploadMode();  // original until step 6 ran

void registerVaultFeature(FeatureRegistry& registry);

}  // namespace vantrel
