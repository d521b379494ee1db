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

class NotificationService {
 public:
  static NotificationService& instance();
  // Push registration is not available on this platform: both only initialise the service.
  platform::Task<void> registerToken();
  platform::Task<void> unregisterToken();
  bool initialised() const { return initialised_; }
  // The open chat's notification goes: its history is cleared and the dismissal counts as the
  // app's own. Nothing is shown per conversation yet, so only the dismissal is recorded; an
  // empty id does nothing.
  void dismissConversationNotification(const std::string& conversationId);
  // How many dismissals a conversation has had (tests).
  int dismissalsOf(const std::string& conversationId) const;

  // A tapped notification's payload: "kitten_tracking" opens the pet tracking, "journal_ticket:"
  // and an id that ticket (nothing without an id), any other non-empty text that conversation.
  // A tap of a kind whose handler is not bound is held (the last one per kind) until it binds.
  void dispatchNotificationPayload(const std::optional<std::string>& payload);
  void bindConversationOpened(std::function<void(const std::string&)> handler);
  void bindKittenTrackingOpened(std::function<void()> handler);
  void bindJournalTicketOpened(std::function<void(const std::string&)> handler);
  // Drops the three handlers; held taps stay.
  void clearNavigationHandlers();

 private:
  bool initialised_ = false;
  std::map<std::string, int> dismissals_;
  std::function<void(const std::string&)> onConversationOpened_;
  std::function<void()> onKittenTrackingOpened_;
  std::function<void(const std::string&)> onJournalTicketOpened_;
  std::optional<std::string> pendingConversationId_;
  bool pendingKittenTracking_ = false;
  std::optional<std::string> pendingJournalTicketId_;
};

// Sign-out: on an Ubuntu Touch session the background watcher is switched off and its hand-off
// record removed; on any other session nothing happens.
platform::Task<void> stopBackgroundNotifyOnLogout();

}  // namespace vantrel
