/*
 * Registers the notifications page and connects it to the watcher's provider through three
 * callbacks, so the page itself depends on neither the provider nor its status type.
 */
#include "application/screens/settings/notifications/notifications_settings_feature.h"

#include "application/core/common/app_provider_container.h"
#include "application/core/notifications/watcher_control.h"
#include "application/core/shell/feature_registry.h"
#include "application/screens/settings/notifications/settings_notifications_screen.h"

namespace vantrel {

namespace {

// Narrows the content mode to a yes or no: any mode other than includeContent shows as new message
// only.
NotificationWatcherView viewOf(const WatcherStatus& s) {
  return {s.enabled, s.running, s.contentMode == UtNotifyContentMode::includeContent};
}

}  // namespace

void registerNotificationsSettingsFeature(FeatureRegistry& r) {
  r.registerPage<SettingsNotificationsScreen>();
  setNotificationWatcherControls({
      .watch =
          [](std::function<void(const NotificationWatcherView&)> onView) {
            // The page draws its state in this callback alone, so the first call has to come on
            // subscribing, not at the next change. The previous status is ignored, as each view is
            // complete.
            return appProviderContainer().listen(
                watcherControlProvider,
                [onView = std::move(onView)](const WatcherStatus*, const WatcherStatus& next) { onView(viewOf(next)); },
                true);
          },
      .setEnabled = [](bool on) { platform::state::notifierOf(appProviderContainer(), watcherControlProvider).setEnabled(on).detach(); },
      .setContentMode =
          [](bool includeContent) {
            // The reverse of viewOf: true and false turn back into the two content modes.
            platform::state::notifierOf(appProviderContainer(), watcherControlProvider)
                .setUtContentMode(includeContent ? UtNotifyContentMode::includeContent
                                                 : UtNotifyContentMode::newMessageOnly)
                .detach();
          },
  });
}

}  // namespace vantrel
