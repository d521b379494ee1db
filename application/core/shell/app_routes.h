#pragma once
// The route table: names of the settings-area pages, the page each opens and its parent page.
#include <optional>
#include <string>
#include <vector>

#include "application/core/shell/app_page.h"
#include "platform/async/task.h"

namespace vantrel {

namespace AppRoutes {
inline std::string chat(const std::string& conversationId) { return "chat/" + conversationId; }
inline constexpr const char* kLinkDevice = "settings/privacy/link-device";
inline constexpr const char* kLinkDeviceType = "E2eLinkDeviceScreen";
}  // namespace AppRoutes

std::optional<std::string> routeNameFor(const AppPage& page);
std::optional<AppPage> parentPageFor(const AppPage& page);
// A new page for an exact match of one of the table's names.
std::optional<AppPage> pageForRoute(const std::string& name);
// Also resolves the device-link page, whose module loads on first use.
platform::Task<std::optional<AppPage>> pageForRouteAsync(std::string name);
// The table's names in order (31).
std::vector<std::string> appRouteNames();

// The pages outside the table that the shell itself opens.
AppPage homeScreenPage();
AppPage chatScreenPage(const std::string& conversationId);

}  // namespace vantrel
