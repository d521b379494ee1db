#pragma once
// The personal vault's start-up value and its notifier: videos go up compressed, or as the
// unchanged file.
#include <string_view>

#include "platform/state/providers.h"

namespace vantrel {

class FeatureRegistry;

inline constexpr std::string_view kPersonalVaultChanged = "personalvault:changed";
inline constexpr const char* kVaultVideoUploadModeKey = "personal_vault_video_upload_mode";

enum class VaultVideoUploadMode { original, compressed };
VaultVideoUploadMode loadSavedVaultVideoUploadMode();
VaultVideoUploadMode preloadedVaultVideoUploadMode();  // original until step 6 ran

// Starts from the preloaded mode and never reads the store itself; a set mode becomes the
// preloaded one, so a rebuilt container starts from it.
class VaultVideoUploadModeNotifier : public platform::state::Notifier<VaultVideoUploadMode> {
 public:
  VaultVideoUploadMode build() override { return preloadedVaultVideoUploadMode(); }
  void setMode(VaultVideoUploadMode mode);
  void toggle();
};
extern const platform::state::NotifierProvider<VaultVideoUploadModeNotifier> vaultVideoUploadModeProvider;

void registerVaultFeature(FeatureRegistry& registry);

}  // namespace vantrel
