#pragma once
// Tells the server this user is present: `presence:ping` at once and every 45 s while in the
// foreground, online and connected; extra pings for car reading mode and its live readings.
#include <chrono>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/state/providers.h"

namespace vantrel {

// Where pings go; by default the socket service of the container.
class PresencePingTarget {
 public:
  virtual ~PresencePingTarget() = default;
  virtual bool connected() const = 0;
  virtual void emitPresencePing(std::optional<nlohmann::json> payload) = 0;
};

class PingTargetSlotNotifier : public platform::state::Notifier<std::shared_ptr<PresencePingTarget>> {
 public:
  std::shared_ptr<PresencePingTarget> build() override { return nullptr; }
  void set(std::shared_ptr<PresencePingTarget> t) { setState(std::move(t)); }
};
// None: the socket service (socketProvider).
extern const platform::state::NotifierProvider<PingTargetSlotNotifier> presencePingTargetProvider;

struct PresenceHeartbeat {
  bool operator==(const PresenceHeartbeat&) const = default;
};

class PresenceHeartbeatNotifier : public platform::state::Notifier<PresenceHeartbeat> {
 public:
  static constexpr std::chrono::milliseconds kPeriod{45000};
  static constexpr std::chrono::milliseconds kBatteryDebounce{3000};
  static constexpr std::chrono::milliseconds kAltitudeDebounce{8000};
  static constexpr std::chrono::milliseconds kSpeedDebounce{5000};

  PresenceHeartbeat build() override;
  void schedulePing();
  platform::Task<void> ping(bool allowBackground = false);

 private:
  std::shared_ptr<PresencePingTarget> target();
  bool foreground();
  bool paused();

  platform::Timer period_;
  platform::Timer battery_;
  platform::Timer altitude_;
  platform::Timer speed_;
  std::optional<long> lastAltitude_;
  std::optional<long> lastSpeed_;
};

extern const platform::state::NotifierProvider<PresenceHeartbeatNotifier> presenceHeartbeatProvider;

}  // namespace vantrel
