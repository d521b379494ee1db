#pragma once
// What the session and the notify watcher share: the watcher's two preferences, its hand-off
// record (server, user, content mode, time; never a credential: the watcher reads the refresh
// token from the secure credential store), and the sign-out steps (push unregistration and
// stopping the background watcher).
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/async/task.h"

namespace vantrel {

enum class UtNotifyContentMode { includeContent, newMessageOnly };

class UtNotifyPrefs {
 public:
  static constexpr const char* kEnabledKey = "utNotifyWatcherEnabled";
  static constexpr const char* kContentModeKey = "utNotifyContentMode";

  static bool isEnabled();
  static void setEnabled(bool enabled);
  static UtNotifyContentMode contentMode();
  static void setContentMode(UtNotifyContentMode mode);
  // Exactly "includeContent" gives includeContent; anything else, none included, newMessageOnly.
  static UtNotifyContentMode parseContentMode(const std::optional<std::string>& text);
  static const char* contentModeName(UtNotifyContentMode mode);
};

// The desktop watcher hand-off; it has no effect on this platform.
class WatcherHandoff {
 public:
  static platform::Task<void> refreshIfEnabled(std::string refreshToken, std::string userId);
};

class UtNotifyHandoff {
 public:
  // <XDG_DATA_HOME or $HOME/.local/share>/one.brennic/vantrel/ut_notify_handoff.json; none
  // without a HOME.
  static std::optional<std::string> handoffPath();
  // Nothing without a path, a refresh token or a user id. The token is only tested for presence.
  // The record replaces the old one atomically and is the user's alone from its first byte.
  static platform::Task<void> write(std::string refreshToken, std::string userId,
                                    std::optional<UtNotifyContentMode> contentMode = std::nullopt);
  // The record's object, or none (no path, no file, not a JSON object).
  static platform::Task<std::optional<nlohmann::json>> read();
  static platform::Task<void> clear();
  static platform::Task<void> refreshIfEnabled(std::string refreshToken, std::string userId);
};

// The notification service's sign-out step, installed by the notifications feature; without one
// there is nothing to unregister.
void setNotificationUnregisterStep(std::function<platform::Task<void>()> step);
platform::Task<void> unregisterNotificationToken();

// Sign-out: on an Ubuntu Touch session the background watcher is switched off, stopped and its
// hand-off record removed; on any other session nothing happens. Installed by the watcher control.
void setBackgroundNotifyLogoutStep(std::function<platform::Task<void>()> step);
platform::Task<void> stopBackgroundNotifyOnLogout();

}  // namespace vantrel
