#pragma once
// The account-wide settings bundle: the realtime notice that another device uploaded one.
#include <string_view>

namespace vantrel {

class FeatureRegistry;

inline constexpr std::string_view kSettingsSyncUpdated = "settings_sync_updated";

void registerSettingsSyncFeature(FeatureRegistry& registry);

}  // namespace vantrel
