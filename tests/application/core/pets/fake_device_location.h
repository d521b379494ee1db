#pragma once
// The device's position as a test sets it: the next fix (none fails the fix), a refused
// permission, the number of fixes asked for, and watch fixes pushed by hand.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>

#include "application/core/chat/composer/geoclue_location.h"
#include "application/core/pets/device_location.h"

namespace testsupport {

class FakeDeviceLocation : public vantrel::DeviceLocationSource {
 public:
  std::optional<vantrel::PositionFix> next;
  bool denied = false;
  int asked = 0;
  std::function<void(const vantrel::PositionFix&)> sink;

  platform::Task<vantrel::PositionFix> currentFix() override {
    ++asked;
    if (denied) throw vantrel::GeoClueDenied();
    if (!next) throw std::runtime_error("no fix");
    co_return *next;
  }
  platform::Subscription watch(std::function<void(const vantrel::PositionFix&)> onFix) override {
    sink = std::move(onFix);
    return platform::Subscription([this] { sink = nullptr; });
  }
  void move(double lat, double lng) {
    ASSERT_TRUE(sink);
    sink(vantrel::PositionFix{.lat = lat, .lng = lng, .altitude = 12, .accuracy = 4});
  }
};

}  // namespace testsupport
