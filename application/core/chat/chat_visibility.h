#pragma once
// The process-wide record of the conversation open on the chat screen. The read marking and
// the notification service consult it.
#include <optional>
#include <string>

namespace vantrel {

enum class AppLifecycle { resumed, inactive, hidden, paused, detached };

class ChatVisibility {
 public:
  static int claim(const std::string& conversationId);
  static void release(int token, const std::string& conversationId);
  static bool isConversationForeground(const std::string& conversationId, bool windowFocused);
  static bool shouldSuppressMessageTray(const std::string& conversationId);

  static const std::optional<std::string>& openConversationId();
  // The application's lifecycle state, set by the shell.
  static void setLifecycle(AppLifecycle state);
  static AppLifecycle lifecycle();
  // Tests: no claim, resumed.
  static void resetForTesting();
};

}  // namespace vantrel
