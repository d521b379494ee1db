#pragma once
// The web-apps catalog at start-up: its cache, decoded.
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vantrel {

class FeatureRegistry;

inline constexpr std::string_view kWebAppsUpdated = "web_apps_updated";

// None when missing or damaged.
std::optional<nlohmann::json> loadWebAppsCache();
const std::optional<nlohmann::json>& preloadedWebAppsCache();

// Makes the preloaded cache the home's cached catalog (core/home/home_module_sources.h).
void installHomeWebAppsCache();

void registerWebAppsFeature(FeatureRegistry& registry);  // step 21

}  // namespace vantrel
