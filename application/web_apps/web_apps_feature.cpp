#include "application/web_apps/web_apps_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/core/web_apps/web_apps_cache.h"
#include "application/core/web_apps/web_apps_notifier.h"
#include "application/web_apps/app_maker_editor_screen.h"
#include "application/web_apps/settings_app_maker_screen.h"
#include "application/web_apps/web_app_viewer_screen.h"

namespace vantrel {

namespace {

platform::Task<void> webAppsStep(platform::state::ProviderContainer&) {
  preloadWebAppsCache();
  co_return;
}

}  // namespace

void registerWebAppsFeature(FeatureRegistry& r) {
  r.addPreloadStep(21, "web apps", webAppsStep);
  // The catalog's notifier (core/web_apps) takes the event from the socket while it is read.
  r.addRealtimeSubscription(kWebAppsUpdatedEvent, ServiceWatchScope::signedIn);
  r.registerPage<SettingsAppMakerScreen>();
  r.registerPage<AppMakerEditorScreen>();
  r.registerPage<WebAppViewerScreen>();
}

}  // namespace vantrel
