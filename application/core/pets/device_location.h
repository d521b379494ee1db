#pragma once
// The device's position as the location features see it: one fix, and fixes while watched.
// The desktop source is GeoClue2 on the system bus; tests and other platforms install their own
// through `deviceLocationSourceProvider`.
#include <functional>
#include <memory>

#include "application/core/chat/composer/composer_payloads.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

class DeviceLocationSource {
 public:
  virtual ~DeviceLocationSource() = default;
  // One fix at the best accuracy. Throws GeoClueDenied when the user or the service refuses
  // this application, another error when no position can be had.
  virtual platform::Task<PositionFix> currentFix() = 0;
  // Fixes while the subscription lives; failed fixes are left out.
  virtual platform::Subscription watch(std::function<void(const PositionFix&)> onFix) = 0;
};

// GeoClue has no position stream that outlives one client cheaply here, so the watch asks for a
// fresh fix every 3 s (the live share sends at most that often anyway).
std::shared_ptr<DeviceLocationSource> makeGeoClueLocationSource();

class DeviceLocationSourceSlot : public platform::state::Notifier<std::shared_ptr<DeviceLocationSource>> {
 public:
  std::shared_ptr<DeviceLocationSource> build() override { return makeGeoClueLocationSource(); }
  void set(std::shared_ptr<DeviceLocationSource> source) { setState(std::move(source)); }
};
extern const platform::state::NotifierProvider<DeviceLocationSourceSlot> deviceLocationSourceProvider;

}  // namespace vantrel
