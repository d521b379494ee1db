#include "application/services/notifications/notifications_feature.h"

#include <gio/gio.h>

#include <filesystem>
#include <memory>

#include "application/core/chat/chat_visibility.h"
#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/core/notifications/notification_service.h"
#include "application/core/notifications/ut_notify_watcher.h"
#include "application/core/notifications/watcher_control.h"
#include "application/core/session/notify_handoff.h"
#include "application/core/shell/feature_registry.h"
#include "application/services/diagnostics/linux_launcher_setup.h"
#include "application/services/notifications/freedesktop_notifications.h"

namespace vantrel {

namespace {

AppLifecycle lifecycleNamed(const std::string& state) {
  if (state == "resumed") return AppLifecycle::resumed;
  if (state == "hidden") return AppLifecycle::hidden;
  if (state == "paused") return AppLifecycle::paused;
  if (state == "detached") return AppLifecycle::detached;
  return AppLifecycle::inactive;
}

// The installed launcher's icon, else the one the assets ship.
std::string appIconPath() {
  std::error_code ec;
  if (auto installed = LinuxLauncherSetup::linuxNotificationIconPath(); std::filesystem::is_regular_file(installed, ec))
    return installed;
  for (const char* asset : {"assets/icon/app_icon.png", "assets/icon/app_icon_light.png"}) {
    const std::string path = EmojiCatalog::resolveAsset(asset);
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return {};
}

// The watcher process: its loop, then the runner's application ends with it.
platform::Task<void> runWatcherThenQuit() {
  auto run = UtNotifyWatcher::run();
  co_await std::move(run);
  if (GApplication* app = g_application_get_default()) g_application_quit(app);
}

// The interface leaving the foreground may be closing: the application is held until the watcher
// has been started (the commands have time limits), else the main loop would end first and no
// watcher would ever start.
platform::Task<void> handOverHoldingTheApplication(bool uiForeground) {
  struct Hold {
    GApplication* app = g_application_get_default();
    Hold() {
      if (app) {
        g_object_ref(app);
        g_application_hold(app);
      }
    }
    ~Hold() {
      if (app) {
        g_application_release(app);
        g_object_unref(app);
      }
    }
  } hold;
  auto sync = syncUtNotifyHelperWithUiForeground(uiForeground);
  co_await std::move(sync);
}

}  // namespace

void registerNotificationsFeature(FeatureRegistry& r) {
  auto& service = NotificationService::instance();
  service.setDesktopNotifications(std::make_shared<FreedesktopNotifications>());
  setNotificationUnregisterStep([] { return NotificationService::instance().unregisterToken(); });
  setBackgroundNotifyLogoutStep([] { return disableUtNotifyForLogout(); });
  setWatcherIconPathSource([] {
    std::error_code ec;
    auto installed = LinuxLauncherSetup::linuxNotificationIconPath();
    return std::filesystem::is_regular_file(installed, ec) ? installed : std::string();
  });
  r.setWindowlessMain([](const std::vector<std::string>&) {
    runWatcherThenQuit().detach();
    return 0;
  });
  r.addForegroundHandover([](bool uiForeground) { handOverHoldingTheApplication(uiForeground).detach(); });
  // Once per signed-in period; it ends at sign-out and when the root view goes.
  r.addSignedInWork({.end = [] { NotificationService::instance().unbindIncomingMessages(); },
                     .beginIn =
                         [](platform::state::ProviderContainer& c) {
                           auto& s = NotificationService::instance();
                           s.setDefaultIconPath(appIconPath());
                           s.bindIncomingMessages(c);
                           s.registerToken().detach();
                         }});
  r.addLifecycleListener([](const std::string& state) {
    const AppLifecycle l = lifecycleNamed(state);
    // Whether an open chat still counts as on screen follows the same state.
    ChatVisibility::setLifecycle(l);
    NotificationService::instance().updateLifecycle(l);
  });
  r.addResumeWork([](platform::state::ProviderContainer&, bool) { NotificationService::instance().registerToken().detach(); });
}

}  // namespace vantrel
