#pragma once
// Two small bridges to the runner: notifications through Lomiri's Postal service, and telling the
// native side that the app itself dismissed a conversation's notification (a tap on it or opening
// that chat). Failures are logged and answered as false or ignored; callers never see them.
#include <optional>
#include <string>

#include "platform/async/task.h"

namespace vantrel {

class LomiriNotificationService {
 public:
  // Whether Postal is present; the first answer (a failure counts as false) holds for the process.
  static platform::Task<bool> isAvailable();
  // True when the notification was posted; it does not ask isAvailable, the caller decides.
  static platform::Task<bool> show(std::string body, std::optional<std::string> iconPath, std::string messageId,
                                   std::string title);
  static void resetForTesting();
};

class NotificationDismissQuietStore {
 public:
  static platform::Task<void> markProgrammaticDismiss(std::string conversationId);
};

}  // namespace vantrel
