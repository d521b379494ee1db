/*
 * Maps between page types, route names and parent pages through one static table, searched by type
 * through an index and by name in a plain scan. The device-link page is handled apart from the
 * table in each direction. Names carry no argument, so a page rebuilt from its name has an empty
 * one.
 */
#include "application/core/shell/app_routes.h"

#include <map>

namespace vantrel {

namespace {

struct RouteEntry {
  const char* name;
  const char* type;
  const char* parentType;  // nullptr: none
};

// Both the name and the type of a row must be unique: the scan by name stops at the first match,
// while the index by type keeps the last. A parentType should itself be a type in the table, or
// the chain of parents ends there.
const std::vector<RouteEntry>& routes() {
  static const std::vector<RouteEntry> table = {
      {"settings", "SettingsScreen", nullptr},
      {"settings/profile", "SettingsProfileScreen", "SettingsScreen"},
      {"settings/this-device", "SettingsThisDeviceScreen", "SettingsScreen"},
      {"settings/app-style", "SettingsAppStyleScreen", "SettingsScreen"},
      {"settings/app-maker", "SettingsAppMakerScreen", "SettingsScreen"},
      {"settings/language", "LanguageSettingsScreen", "SettingsScreen"},
      {"settings/kitten", "SettingsKittenScreen", "SettingsScreen"},
      {"settings/journal", "SettingsJournalScreen", "SettingsScreen"},
      {"settings/privacy", "SettingsPrivacyScreen", "SettingsScreen"},
      {"settings/storage", "SettingsStorageScreen", "SettingsScreen"},
      {"settings/admin", "SettingsAdminScreen", "SettingsScreen"},
      {"settings/fun-facts", "SettingsFunFactsScreen", "SettingsScreen"},
      {"settings/debug", "DebugScreen", "SettingsScreen"},
      {"settings/privacy/sessions", "SessionsScreen", "SettingsPrivacyScreen"},
      {"settings/privacy/mfa", "SettingsMfaScreen", "SettingsPrivacyScreen"},
      {"settings/privacy/orlaine-peeks", "OrlaineLocationPeeksScreen", "SettingsPrivacyScreen"},
      {"settings/kitten/health-list", "KittenHealthListScreen", "SettingsKittenScreen"},
      {"settings/kitten/tracking", "KittenTrackingScreen", "SettingsKittenScreen"},
      {"settings/kitten/label-zones", "KittenLabelZonesScreen", "SettingsKittenScreen"},
      {"settings/kitten/house-geofence", "KittenHouseGeofenceScreen", "SettingsKittenScreen"},
      {"settings/kitten/viewers", "KittenViewersScreen", "SettingsKittenScreen"},
      {"settings/admin/hub", "AdminScreen", "SettingsAdminScreen"},
      {"settings/admin/feature-flags", "AdminFeatureFlagsScreen", "SettingsAdminScreen"},
      {"settings/admin/client-cutoff", "AdminClientCutoffScreen", "SettingsAdminScreen"},
      {"settings/admin/sticker-labels", "StickerLabelsScreen", "SettingsAdminScreen"},
      {"settings/admin/stickers", "AdminStickersScreen", "SettingsAdminScreen"},
      {"settings/admin/orlaine-debug", "OrlaineDebugScreen", "SettingsAdminScreen"},
      {"settings/people", "PeopleScreen", "SettingsScreen"},
      {"settings/new-group", "NewGroupScreen", "SettingsScreen"},
      // Standalone form (not embedded in the home screen) / ordinary form (not forced).
      {"settings/stats", "StatsScreen", "SettingsScreen"},
      {"settings/app-update", "AppUpdateScreen", "SettingsScreen"},
  };
  return table;
}

const RouteEntry* byType(const std::string& type) {
  // The index points into the static table, which never changes after it is built, so the pointers
  // stay valid.
  static const auto index = [] {
    std::map<std::string, const RouteEntry*> m;
    for (const auto& e : routes()) m[e.type] = &e;
    return m;
  }();
  auto it = index.find(type);
  return it == index.end() ? nullptr : it->second;
}

}  // namespace

std::optional<std::string> routeNameFor(const AppPage& page) {
  if (page.type == AppRoutes::kLinkDeviceType) return std::string(AppRoutes::kLinkDevice);
  // The forced form of the update page has no name, though the same type without that argument is
  // "settings/app-update".
  if (page.type == "AppUpdateScreen" && page.arg == "forced") return std::nullopt;
  if (const auto* e = byType(page.type)) return std::string(e->name);
  return std::nullopt;
}

// Following parents from SessionsScreen gives SettingsPrivacyScreen, then SettingsScreen, then
// nothing. The page's argument is ignored, and the parent is returned without one.
std::optional<AppPage> parentPageFor(const AppPage& page) {
  if (page.type == AppRoutes::kLinkDeviceType) return AppPage{"SettingsPrivacyScreen", {}};
  const auto* e = byType(page.type);
  if (!e || !e->parentType) return std::nullopt;
  return AppPage{e->parentType, {}};
}

// Knows the table's names alone: the device-link name gives nullopt here and needs
// pageForRouteAsync. A name made by AppRoutes::chat is not resolved by either.
std::optional<AppPage> pageForRoute(const std::string& name) {
  for (const auto& e : routes())
    if (name == e.name) return AppPage{e.type, {}};
  return std::nullopt;
}

// The name is taken by value so that the coroutine owns it and does not depend on the caller's
// string.
platform::Task<std::optional<AppPage>> pageForRouteAsync(std::string name) {
  // The device-link page opens on its default tab when built from its name.
  if (name == AppRoutes::kLinkDevice) co_return AppPage{AppRoutes::kLinkDeviceType, {}};
  co_return pageForRoute(name);
}

// The device-link name is left out, as it has no row.
std::vector<std::string> appRouteNames() {
  std::vector<std::string> names;
  for (const auto& e : routes()) names.emplace_back(e.name);
  return names;
}

// Neither of these two types has a row, so routeNameFor and parentPageFor return nullopt for them.
AppPage homeScreenPage() { return {"HomeScreen", {}}; }
AppPage chatScreenPage(const std::string& conversationId) { return {"ChatScreen", conversationId}; }

}  // namespace vantrel
