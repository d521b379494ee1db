/*
 * Sends presence pings through a target that is looked up anew each time. schedulePing() owns the
 * periodic timer and restarts it when the foreground or connection state changes, while battery,
 * altitude and speed changes each go through a debounce timer of their own. All of them end in
 * ping(), which checks the conditions again, reads the battery and records the car readings that
 * later changes are measured against.
 */
#include "application/core/data/presence_heartbeat.h"

#include <cmath>

#include "application/core/data/device_battery_service.h"
#include "application/core/network/network_reachability.h"
#include "application/core/transport/socket_service.h"
#include "application/core/data/state_inputs.h"
#include "platform/async/guarded.h"
#include "platform/async/main_context.h"

namespace vantrel {

namespace {

class SocketPingTarget : public PresencePingTarget {
 public:
  explicit SocketPingTarget(std::shared_ptr<SocketService> s) : socket_(std::move(s)) {}
  bool connected() const override { return socket_ && socket_->isConnected(); }
  void emitPresencePing(std::optional<nlohmann::json> payload) override {
    if (socket_) socket_->emitPresencePing(std::move(payload));
  }

 private:
  std::shared_ptr<SocketService> socket_;
};

std::optional<long> roundedSpeed(const std::optional<double>& kmh) {
  if (!kmh || !std::isfinite(*kmh) || *kmh < 10) return 0L;
  return std::lround(*kmh);
}

}  // namespace

const platform::state::NotifierProvider<PingTargetSlotNotifier> presencePingTargetProvider({.name = "presencePingTarget"});

// A target set in the slot wins over the socket. The wrapper made here holds nothing but the
// socket pointer, so a new one per call costs little.
std::shared_ptr<PresencePingTarget> PresenceHeartbeatNotifier::target() {
  auto& c = ref().container();
  if (auto t = c.read(presencePingTargetProvider)) return t;
  auto socket = c.read(socketProvider);
  if (!socket) return nullptr;
  return std::make_shared<SocketPingTarget>(socket);
}

bool PresenceHeartbeatNotifier::foreground() { return ref().container().read(appInForegroundInputProvider); }
bool PresenceHeartbeatNotifier::paused() { return ref().container().read(networkPausedProvider); }

PresenceHeartbeat PresenceHeartbeatNotifier::build() {
  auto& r = ref();
  r.onDispose([this] {
    period_.cancel();
    battery_.cancel();
    altitude_.cancel();
    speed_.cancel();
  });
  r.listen(appInForegroundInputProvider, [this](const bool*, const bool&) { schedulePing(); });
  r.listen(socketConnectedInputProvider, [this](const bool*, const bool&) { schedulePing(); });
  r.listen(carReadingModeProvider, [this](const bool*, const bool&) { ping(true).detach(); });
  r.listen(carLiveAltitudeMetersProvider, [this](const std::optional<double>*, const std::optional<double>& v) {
    if (!ref().container().read(carReadingModeProvider) || !v || !std::isfinite(*v)) return;
    const long rounded = std::lround(*v);
    // Compared with the altitude noted at the last ping, not with the previous reading, so slow
    // drift still adds up. With 120 noted, 122.4 rounds to 122 and is ignored, while 122.6 rounds
    // to 123 and starts the timer.
    if (lastAltitude_ && std::labs(rounded - *lastAltitude_) < 3) return;
    altitude_ = platform::Timer::once(kAltitudeDebounce, [this] { ping(true).detach(); });
  });
  r.listen(carLiveSpeedKmhProvider, [this](const std::optional<double>*, const std::optional<double>& v) {
    if (!ref().container().read(carReadingModeProvider)) return;
    const long value = *roundedSpeed(v);
    if (lastSpeed_ && std::labs(value - *lastSpeed_) < 3) return;
    speed_ = platform::Timer::once(kSpeedDebounce, [this] { ping(true).detach(); });
  });
  auto battery = r.read(deviceBatteryServiceProvider);
  battery->onChanged = [this] { battery_ = platform::Timer::once(kBatteryDebounce, [this] { ping(false).detach(); }); };
  auto alive = lifetime();
  // The first ping waits until build() has returned, and the notifier may be gone by then, hence
  // the lifetime check before mounted().
  platform::postToMain([this, alive] {
    if (!alive.expired() && mounted()) schedulePing();
  });
  return {};
}

void PresenceHeartbeatNotifier::schedulePing() {
  // Cancelled before the checks, so going to the background or losing the connection also stops a
  // running period.
  period_.cancel();
  if (!mounted() || !foreground() || paused()) return;
  auto t = target();
  if (!t || !t->connected()) return;
  ping(false).detach();
  period_ = platform::Timer::periodic(kPeriod, [this] { ping(false).detach(); });
}

platform::Task<void> PresenceHeartbeatNotifier::ping(bool allowBackground) {
  if (!mounted()) co_return;
  if (!allowBackground && !foreground()) co_return;
  if (paused()) co_return;
  auto t = target();
  if (!t || !t->connected()) co_return;
  auto battery = ref().container().read(deviceBatteryServiceProvider);
  auto snapshot = co_await platform::guarded(*this, battery->readForPing());
  // The battery read suspends, so mounting is checked again here and the target is looked up again
  // below.
  if (!mounted()) co_return;
  auto& c = ref().container();
  if (c.read(carReadingModeProvider)) {
    const auto& alt = c.read(carLiveAltitudeMetersProvider);
    // Without a usable altitude the earlier value stays as the reference, whereas a missing speed
    // is noted as 0.
    if (alt && std::isfinite(*alt)) lastAltitude_ = std::lround(*alt);
    lastSpeed_ = roundedSpeed(c.read(carLiveSpeedKmhProvider));
  } else {
    // Outside car mode the references are dropped, so with none noted the first finite altitude
    // starts a ping whatever its value.
    lastAltitude_.reset();
    lastSpeed_.reset();
  }
  std::optional<nlohmann::json> payload;
  if (snapshot) payload = snapshot->toPingPayload();
  if (auto now = target()) now->emitPresencePing(std::move(payload));
}

const platform::state::NotifierProvider<PresenceHeartbeatNotifier> presenceHeartbeatProvider({.name = "presenceHeartbeat"});

}  // namespace vantrel
