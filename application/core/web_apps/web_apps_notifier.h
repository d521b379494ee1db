#pragma once
// The signed-in user's web-app catalog for the whole interface: shown at once from the device's
// cache record, kept equal to the server's copy (GET, a whole-catalog PUT after every local
// change, `web_apps_updated` pushes, a pull on every reconnect) and written back to the cache.
// Local changes go first: while any is unconfirmed no server catalog is taken, and the catalog
// is pushed before anything is pulled. Otherwise the server's catalog replaces the local one
// whole (the last writer wins; entries are not merged).
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "application/models/web_apps/web_app_records.h"
#include "platform/async/guarded.h"
#include "platform/async/single_flight.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

inline constexpr std::string_view kWebAppsUpdatedEvent = "web_apps_updated";

struct WebAppsState {
  WebAppsCatalog catalog;
  bool loaded = true;
  bool syncing = false;
  bool pendingSync = false;
  std::optional<std::string> error;

  struct Change {
    std::optional<WebAppsCatalog> catalog;
    std::optional<bool> loaded, syncing, pendingSync;
    std::optional<std::string> error;
    bool clearError = false;
  };
  WebAppsState copyWith(Change c) const;
  bool operator==(const WebAppsState&) const = default;
};

// A new web app when the catalog already holds the most it may: refused before anything changes.
class WebAppsCatalogFull : public std::runtime_error {
 public:
  WebAppsCatalogFull() : std::runtime_error("The catalog holds 25 web apps") {}
};

struct WebAppSaveInput {
  std::optional<std::string> builtInIconId;
  std::optional<WebAppEntry> editing;  // none: a new web app
  std::optional<std::string> galleryIconUrl;
  std::optional<std::string> iconShade;
  std::optional<std::string> letterIconText;
  std::string name;
  std::string url;  // already normalised
};

class WebAppsNotifier : public platform::state::Notifier<WebAppsState> {
 public:
  WebAppsState build() override;

  // One pass; a call while one runs returns the running one.
  platform::Task<void> syncNow();
  // WebAppsCatalogFull for a 26th web app. Succeeds offline, leaving pendingSync set.
  platform::Task<WebAppEntry> save(WebAppSaveInput input);
  platform::Task<void> deleteApp(std::string id);
  // Only 3, 4 or 5, and only a change.
  platform::Task<void> setIconsPerRow(int perRow);
  // The server's URL of the prepared icon ("Invalid icon image", "Icon upload failed").
  platform::Task<std::string> uploadGalleryIcon(std::string path);

  static std::string newWebAppId();

 private:
  platform::Task<void> activate(std::string userId);
  platform::Task<void> syncSteps();
  platform::Task<void> pushSteps();
  platform::Task<void> localChange(WebAppsCatalog next, bool markLoaded);
  void apply(const nlohmann::json& catalog);
  void writeCache();
  void set(WebAppsState::Change c) { setState(state().copyWith(std::move(c))); }

  std::string ownerId_;
  long long revision_ = 0;
  platform::SingleFlight<void> sync_;
  platform::SubscriptionBag subscriptions_;
  platform::TaskScope tasks_;
};

extern const platform::state::NotifierProvider<WebAppsNotifier> webAppsProvider;
// Whether the catalog holds any app: changes only when that does (the home's card list reads it,
// so a sync's busy flag does not reach the home).
extern const platform::state::Provider<bool> webAppsPresentProvider;

}  // namespace vantrel
