#pragma once
// The personal vault's start-up value: videos go up compressed, or as the unchanged file.
#include <string_view>

namespace vantrel {

class FeatureRegistry;

inline constexpr std::string_view kPersonalVaultChanged = "personalvault:changed";

enum class VaultVideoUploadMode { original, compressed };
VaultVideoUploadMode loadSavedVaultVideoUploadMode();
VaultVideoUploadMode preloadedVaultVideoUploadMode();  // original until step 6 ran

void registerVaultFeature(FeatureRegistry& registry);

}  // namespace vantrel
