#pragma once
// The battery part of presence pings. This platform has no battery source: readings are none.
#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

struct DeviceBatterySnapshot {
  int level = 0;  // percent
  bool charging = false;
  bool mobile = false;
  nlohmann::json toPingPayload() const { return {{"level", level}, {"charging", charging}, {"mobile", mobile}}; }
};

class DeviceBatteryService {
 public:
  platform::Task<std::optional<DeviceBatterySnapshot>> readForPing();
  void dispose() { onChanged = nullptr; }
  std::function<void()> onChanged;  // nothing calls it on this platform
};

extern const platform::state::Provider<std::shared_ptr<DeviceBatteryService>> deviceBatteryServiceProvider;

}  // namespace vantrel
