#pragma once
// Notifications through org.freedesktop.Notifications on the session bus. Our ids map to the
// server's for the session, so a new notification with an id replaces the shown one; the
// default action hands the notification's payload back, with the activation token the server
// sent for it just before.
#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "application/core/notifications/notification_service.h"
#include "platform/async/serial_queue.h"

namespace vantrel {

class FreedesktopNotifications : public DesktopNotifications {
 public:
  static constexpr const char* kBusName = "org.freedesktop.Notifications";
  static constexpr const char* kObjectPath = "/org/freedesktop/Notifications";
  static constexpr const char* kAppName = "Vantrel";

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
  platform::Task<void> showNow(DesktopNotification notification);
  platform::Task<void> cancelNow(std::int32_t id);

  GDBusProxy* proxy_ = nullptr;
  gulong signalHandler_ = 0;
  DesktopNotificationDefaults defaults_;
  DesktopActivationHandler onActivated_;
  std::map<std::int32_t, std::uint32_t> serverIds_;       // ours -> the server's
  std::map<std::uint32_t, std::string> payloads_;         // the server's -> payload
  std::map<std::uint32_t, std::int32_t> ownIds_;          // the server's -> ours
  std::map<std::uint32_t, std::string> activationTokens_; // the server's -> the token of its action
  // One call at a time: a replacement must know the server's id of what it replaces.
  platform::SerialQueue calls_;
};

}  // namespace vantrel
