/*
 * Provides a battery service whose reading is an already finished task holding no value, so
 * awaiting it costs a caller no wait.
 */
#include "application/core/data/device_battery_service.h"

namespace vantrel {

platform::Task<std::optional<DeviceBatterySnapshot>> DeviceBatteryService::readForPing() {
  return platform::readyTask(std::optional<DeviceBatterySnapshot>());
}

const platform::state::Provider<std::shared_ptr<DeviceBatteryService>> deviceBatteryServiceProvider(
    [](platform::state::Ref& ref) {
      auto service = std::make_shared<DeviceBatteryService>();
      // The callback holds its own reference, so the service still exists when dispose clears
      // onChanged.
      ref.onDispose([service] { service->dispose(); });
      return service;
    },
    {.name = "deviceBatteryService"});

}  // namespace vantrel
