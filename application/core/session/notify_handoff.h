#pragma once
// What the session needs of the notification side: the two notify-watcher hand-offs it refreshes
// after every sign-in and token refresh, the sign-out steps (push unregistration and stopping the
// background watcher), and the notification service those steps make sure is initialised.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/async/task.h"

namespace vantrel {

// The desktop watcher hand-off; not enabled on this platform.
class WatcherHandoff {
 public:
  static bool isEnabled() { return false; }
  static platform::Task<void> refreshIfEnabled(std::string refreshToken, std::string userId);
};

// The Ubuntu Touch watcher's hand-off record (no token in it: the watcher reads the refresh
// token from the secure credential store). Nothing happens until a record path is set.
class UtNotifyHandoff {
 public:
  static void setRecordPath(std::string path);
  static const std::string& recordPath();
  static bool isEnabled();
  static platform::Task<void> refreshIfEnabled(std::string refreshToken, std::string userId);
  static void deleteRecord();
};

// The notification service's sign-out step, installed by the notifications feature; without one
// there is nothing to unregister.
void setNotificationUnregisterStep(std::function<platform::Task<void>()> step);
platform::Task<void> unregisterNotificationToken();

// Sign-out: on an Ubuntu Touch session the background watcher is switched off and its hand-off
// record removed; on any other session nothing happens.
platform::Task<void> stopBackgroundNotifyOnLogout();

}  // namespace vantrel
