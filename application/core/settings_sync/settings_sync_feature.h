#pragma once
// The account-wide settings bundle: the realtime notice that another device uploaded one, and
// the sign-out that ends the account's "last applied" mark.
#include <string_view>

namespace vantrel {

class FeatureRegistry;

inline constexpr std::string_view kSettingsSyncUpdated = "settings_sync_updated";

void registerSettingsSyncFeature(FeatureRegistry& registry);

}  // namespace vantrel
