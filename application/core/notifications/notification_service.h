#pragma once
// The interface process's message and reaction notifications: which incoming events deserve one,
// what it says, raising it through the desktop's notification service, withdrawing a chat's
// notification when that chat opens, and carrying a tap to the home screen (held until the home
// screen binds its handlers).
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/chat/chat_visibility.h"
#include "platform/async/completer.h"
#include "platform/async/guarded.h"
#include "platform/async/single_flight.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/state/provider_container.h"

namespace vantrel {

struct Message;
struct MessageArrival;

// One notification as the desktop service shows it.
struct DesktopNotification {
  std::int32_t id = 0;  // ours: a later one with the same id replaces it
  std::string summary;
  std::string body;
  std::string payload;   // handed back when it is activated
  std::string iconPath;  // a file; empty: the default icon
  std::string category = "im";
  std::string soundName = "message-new-instant";
  bool suppressSound = false;
};

struct DesktopNotificationDefaults {
  std::string actionLabel = "Open";
  std::string iconPath;
  std::string soundName = "message-new-instant";
};

// A notification's default action: its payload, and the token the desktop handed over for
// raising the window on the user's behalf (empty when it gave none).
using DesktopActivationHandler =
    std::function<void(const std::optional<std::string>& payload, const std::string& activationToken)>;

// The desktop notification service, installed by the platform layer.
class DesktopNotifications {
 public:
  virtual ~DesktopNotifications() = default;
  // Fails when notifications cannot be shown in this session.
  virtual platform::Task<void> initialize(DesktopNotificationDefaults defaults, DesktopActivationHandler onActivated) = 0;
  virtual platform::Task<void> show(DesktopNotification notification) = 0;
  virtual platform::Task<void> cancel(std::int32_t id) = 0;
};

class NotificationService {
 public:
  static constexpr std::chrono::seconds kNotifyGrace{5};
  static constexpr std::chrono::seconds kAlertWindow{3};

  static NotificationService& instance();

  void setDesktopNotifications(std::shared_ptr<DesktopNotifications> desktop) { desktop_ = std::move(desktop); }
  // The application asset used as the default icon.
  void setDefaultIconPath(std::string path) { defaultIconPath_ = std::move(path); }

  // Initialises the desktop side once; every caller shares that one run.
  platform::Task<void> ensureReady();
  // Push registration does not exist in this build: both only make sure the service is ready.
  platform::Task<void> registerToken();
  platform::Task<void> unregisterToken();

  // While a user is signed in: incoming messages and reactions of `container`'s account.
  void bindIncomingMessages(platform::state::ProviderContainer& container);
  void unbindIncomingMessages();
  bool bound() const { return bound_; }
  void updateLifecycle(AppLifecycle state);

  // Raises (or replaces) the conversation's notification. Silent in the foreground and for a
  // key that sounded less than kAlertWindow ago; the key is `throttleKey`, else the conversation.
  platform::Task<void> showMessageNotification(std::string body, std::string conversationId, std::string title,
                                               bool appInForeground,
                                               std::optional<std::string> throttleKey = std::nullopt);

  // The open chat's notification goes and its alert history is cleared; an empty id does nothing.
  void dismissConversationNotification(const std::string& conversationId);
  // How many dismissals a conversation has had (tests).
  int dismissalsOf(const std::string& conversationId) const;

  // A tapped notification: the app's window comes up (with the desktop's activation token), then
  // its payload goes where it leads.
  void activateNotification(const std::optional<std::string>& payload, const std::string& activationToken);
  // A tapped notification's payload: "kitten_tracking" opens the pet tracking, "journal_ticket:"
  // and an id that ticket (nothing without an id), any other non-empty text that conversation.
  // A tap of a kind whose handler is not bound is held (the last one per kind) until it binds.
  void dispatchNotificationPayload(const std::optional<std::string>& payload);
  void bindConversationOpened(std::function<void(const std::string&)> handler);
  void bindKittenTrackingOpened(std::function<void()> handler);
  void bindJournalTicketOpened(std::function<void(const std::string&)> handler);
  // Drops the three handlers; held taps stay.
  void clearNavigationHandlers();

  // The two event handlers. A message counts as already stored only when the local database held
  // it as the event arrived, before anything it sets off wrote it: the check is asked for before
  // the handler returns, ahead of the store's own write.
  void onMessageArrival(platform::state::ProviderContainer& container, const MessageArrival& arrival);
  // `parsed`: the payload's message as the store parsed it, when it did.
  platform::Task<void> onSocketReaction(platform::state::ProviderContainer& container, nlohmann::json payload,
                                        std::optional<Message> parsed);

  // Tests: nothing ready, nothing bound, no grace, no alert history, no taps held.
  void resetForTesting();

 private:
  platform::Task<void> notifyMessage(platform::state::ProviderContainer& container, Message message,
                                     std::optional<platform::Task<bool>> stored,
                                     std::optional<std::string> namedSender, std::string meId);
  platform::Task<void> initLocal();
  platform::Task<void> dismiss(std::string conversationId);
  bool shouldPlayAlert(const std::string& key);
  bool inGrace() const;
  void armGrace();

  std::shared_ptr<DesktopNotifications> desktop_;
  std::string defaultIconPath_;
  bool localReady_ = false;
  bool readyDone_ = false;
  bool readyRunning_ = false;
  std::vector<platform::Completer<void>> readyWaiters_;
  bool appInForeground_ = true;
  bool bound_ = false;
  // The signed-in binding: handlers still waiting when it ends do not go on.
  std::unique_ptr<platform::Lifetime> binding_;
  platform::SingleFlight<void> registerFlight_;
  std::vector<platform::Subscription> subscriptions_;
  std::map<std::string, std::chrono::steady_clock::time_point> lastAlertAt_;
  std::optional<std::chrono::steady_clock::time_point> graceUntil_;
  std::map<std::string, int> dismissals_;
  std::function<void(const std::string&)> onConversationOpened_;
  std::function<void()> onKittenTrackingOpened_;
  std::function<void(const std::string&)> onJournalTicketOpened_;
  std::optional<std::string> pendingConversationId_;
  bool pendingKittenTracking_ = false;
  std::optional<std::string> pendingJournalTicketId_;
};

}  // namespace vantrel
