#pragma once
// Notifications through org.freedesktop.Notifications on the session bus. Our ids map to the
// server's for the session, so a new notification with an id replaces the shown one; the
// default action hands the notification's payload back, with the activation token the server
// sent for it just before. A body goes escaped to a server that reads bodies as markup (its text
// is a peer's). An id is shown at most once per kMinReplaceInterval: what comes sooner waits,
// each newer one replacing the waiting one, so a burst of messages in a chat makes one
// notification that is updated, not one call each.
#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "application/core/notifications/notification_service.h"
#include "platform/async/guarded.h"
#include "platform/async/serial_queue.h"
#include "platform/async/timer.h"

namespace vantrel {

class FreedesktopNotifications : public DesktopNotifications {
 public:
  static constexpr const char* kBusName = "org.freedesktop.Notifications";
  static constexpr const char* kObjectPath = "/org/freedesktop/Notifications";
  static constexpr const char* kAppName = "Vantrel";
  static constexpr std::chrono::milliseconds kMinReplaceInterval{1000};

  FreedesktopNotifications() = default;
  ~FreedesktopNotifications() override;
  FreedesktopNotifications(const FreedesktopNotifications&) = delete;
  FreedesktopNotifications& operator=(const FreedesktopNotifications&) = delete;

  platform::Task<void> initialize(DesktopNotificationDefaults defaults, DesktopActivationHandler onActivated) override;
  platform::Task<void> show(DesktopNotification notification) override;
  platform::Task<void> cancel(std::int32_t id) override;

 private:
  static void onSignal(GDBusProxy* proxy, const char* sender, const char* signal, GVariant* params, gpointer self);
  void handleSignal(const char* signal, GVariant* params);
  void forgetServerId(std::uint32_t serverId);
  // Sends the id's waiting notification.
  void sendWaiting(std::int32_t id);
  platform::Task<void> send(DesktopNotification notification);
  platform::Task<void> showNow(DesktopNotification notification);
  platform::Task<void> cancelNow(std::int32_t id);
  // Whether the server reads bodies as markup; asked once per server (the name's owner).
  platform::Task<bool> readsMarkup();

  GDBusProxy* proxy_ = nullptr;
  gulong signalHandler_ = 0;
  DesktopNotificationDefaults defaults_;
  DesktopActivationHandler onActivated_;
  std::map<std::int32_t, std::uint32_t> serverIds_;       // ours -> the server's
  std::map<std::uint32_t, std::string> payloads_;         // the server's -> payload
  std::map<std::uint32_t, std::int32_t> ownIds_;          // the server's -> ours
  std::map<std::uint32_t, std::string> activationTokens_; // the server's -> the token of its action
  std::optional<bool> readsMarkup_;
  // The last call found no server on the bus (and none it could start).
  bool serverMissing_ = false;
  gulong ownerHandler_ = 0;
  // Ours -> when it was last sent; and what waits for the end of its interval.
  std::map<std::int32_t, std::chrono::steady_clock::time_point> sentAt_;
  struct Waiting {
    DesktopNotification notification;
    platform::Timer timer;
  };
  std::map<std::int32_t, Waiting> waiting_;
  platform::TaskScope sends_;
  // One call at a time: a replacement must know the server's id of what it replaces.
  platform::SerialQueue calls_;
};

}  // namespace vantrel
