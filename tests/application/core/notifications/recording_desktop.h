#pragma once
// The desktop notification service as the notification tests see it: the integration tests have a
// D-Bus daemon, these only what was asked of it.
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "application/core/notifications/notification_service.h"

namespace testsupport {

class RecordingDesktop : public vantrel::DesktopNotifications {
 public:
  bool failInit = false;
  std::vector<vantrel::DesktopNotification> shown;
  std::vector<std::int32_t> cancelled;
  platform::Task<void> initialize(vantrel::DesktopNotificationDefaults, vantrel::DesktopActivationHandler) override {
    if (failInit) throw std::runtime_error("no session bus");
    co_return;
  }
  platform::Task<void> show(vantrel::DesktopNotification n) override {
    shown.push_back(std::move(n));
    co_return;
  }
  platform::Task<void> cancel(std::int32_t id) override {
    cancelled.push_back(id);
    co_return;
  }
};

}  // namespace testsupport
