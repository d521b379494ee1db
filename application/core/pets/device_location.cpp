/*
 * Supplies position fixes from GeoClue, either one at a time or by asking again on a timer. The
 * subscription from watch() owns the shared Watch, while the timer and its tasks hold weak
 * references, so ending the subscription ends the watch. Errors reach the caller of currentFix()
 * but are only logged while watching.
 */
#include "application/core/pets/device_location.h"

#include <glib.h>

#include "application/core/chat/composer/geoclue_location.h"
#include "platform/async/guarded.h"
#include "platform/async/timer.h"

namespace vantrel {

namespace {

class GeoClueSource : public DeviceLocationSource {
 public:
  platform::Task<PositionFix> currentFix() override { return GeoClueLocation::currentFix(); }

  platform::Subscription watch(std::function<void(const PositionFix&)> onFix) override {
    struct Watch {
      std::function<void(const PositionFix&)> onFix;
      platform::TaskScope tasks;
      platform::Timer timer;
      bool asking = false;
    };
    auto w = std::make_shared<Watch>();
    w->onFix = std::move(onFix);
    std::weak_ptr<Watch> weak = w;
    w->timer = platform::Timer::periodic(std::chrono::seconds(3), [weak] {
      auto self = weak.lock();
      // A tick is skipped while the previous request is still open, so slow fixes do not pile up.
      if (!self || self->asking) return;
      self->asking = true;
      self->tasks.spawn([weak]() -> platform::Task<void> {
        std::optional<PositionFix> fix;
        try {
          auto ask = GeoClueLocation::currentFix();
          fix = co_await std::move(ask);
        } catch (const std::exception& e) {
          g_debug("location watch: %s", e.what());
        }
        // The subscription may have ended during the wait, so the watch is locked again before it
        // is touched.
        auto me = weak.lock();
        if (!me) co_return;
        me->asking = false;
        if (fix && me->onFix) me->onFix(*fix);
      });
    });
    return platform::Subscription([w]() mutable {
      w->timer.cancel();
      w->onFix = nullptr;
      w.reset();
    });
  }
};

}  // namespace

std::shared_ptr<DeviceLocationSource> makeGeoClueLocationSource() { return std::make_shared<GeoClueSource>(); }

const platform::state::NotifierProvider<DeviceLocationSourceSlot> deviceLocationSourceProvider(
    {.name = "deviceLocationSource"});

}  // namespace vantrel
