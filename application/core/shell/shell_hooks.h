#pragma once
// Where the shell calls into subsystems that are built later. Each hook is a plain function
// object with a harmless default; the owning subsystem installs the real one at start-up.
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/async/task.h"

namespace platform::state {
class ProviderContainer;
}

namespace vantrel {

struct ShellHooks {
  // The windowless notify watcher (runs until it stops; its exit code).
  std::function<int(const std::vector<std::string>&)> runNotifyWatcher;
  // Registers the video player backend with its options (key -> JSON text).
  std::function<void(const std::vector<std::pair<std::string, std::string>>&)> registerVideoBackend;
  std::function<void()> preloadSystemKeyboard;
  std::function<void()> prepareQuickOfferCache;
  std::function<void()> ensureLauncherInstalled;
  std::function<void()> startFieldTelemetry;
  std::function<platform::Task<void>()> ensureLocalCryptoReady;
  std::function<platform::Task<void>()> ensureMediaCacheReady;
  std::function<void()> loadAnimatedEmojiPacks;
  // Issue log: an escaped async error and a toolkit error.
  std::function<void(std::exception_ptr, const std::string& stack)> recordZoneError;
  std::function<void(const std::string& exceptionText, const std::string& library)> recordFrameworkError;
  // Hands the notifications over to the notify watcher (false) or back to the interface (true).
  std::function<void(bool uiForeground)> syncNotifyHelperWithUiForeground;
  // Message alerts of the notification service while a user is signed in.
  std::function<void()> bindIncomingMessages;
  std::function<void()> unbindIncomingMessages;
  std::function<platform::Task<void>()> registerNotificationToken;
  // The notification service learns every lifecycle change (the state's name: "resumed",
  // "inactive", "hidden", "paused", "detached").
  std::function<void(const std::string& lifecycleState)> updateNotificationLifecycle;
  // The update service after a resume while signed in.
  std::function<void()> appUpdateOnResumed;
  // True while an incoming share is resolved or its sheet is open (heavy work waits then).
  std::function<bool()> deferHeavyWork;
  // Resume side effects on a phone: the pets' walk and vitals, the device gallery listeners.
  std::function<void()> refreshKittenDailyWalk;
  std::function<void()> refreshKittenVitals;
  std::function<void()> notifyGalleryChanged;
  // Car mode: the connected Bluetooth devices (nothing to do on this platform).
  std::function<void()> refreshCarBluetoothDevices;
  // Start-up corrections of notifiers that may exist before their stored value was read.
  std::function<void(platform::state::ProviderContainer&)> hydrateCarReadingPrefs;
  std::function<void(platform::state::ProviderContainer&)> hydrateHomePrefs;
  std::function<void(platform::state::ProviderContainer&)> hydrateMorningRoutine;
  std::function<void(platform::state::ProviderContainer&)> hydrateInAppKeyboard;
  // Field telemetry: the window's media-query data (JSON) after a metrics change.
  std::function<void(const std::string& mediaQueryJson)> reportMetrics;
};

ShellHooks& shellHooks();

}  // namespace vantrel
