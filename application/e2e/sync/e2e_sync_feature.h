#pragma once
// End-to-end conversation sync while signed in.
#include <string_view>

namespace vantrel {

class FeatureRegistry;

// The account's key-portability vault changed on another device.
inline constexpr std::string_view kE2eLinkVaultChanged = "e2e:link-vault:changed";

void registerE2eSyncFeature(FeatureRegistry& registry);

}  // namespace vantrel
