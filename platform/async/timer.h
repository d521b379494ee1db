#pragma once
#include <chrono>
#include <functional>
#include <memory>

#include "platform/async/clock.h"

namespace platform {

// An RAII timer on the process clock: destroying it (or cancel()) stops it. Callbacks run on
// the main context. Destroying or reassigning the timer from inside its own callback is safe.
// Main-thread only.
class [[nodiscard]] Timer {
 public:
  Timer() = default;
  ~Timer() { cancel(); }
  Timer(Timer&& o) noexcept = default;
  Timer& operator=(Timer&& o) noexcept {
    if (this != &o) {
      cancel();
      core_ = std::move(o.core_);
    }
    return *this;
  }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  static Timer once(std::chrono::milliseconds delay, std::function<void()> fn);
  // Fires every `interval` (at least 1 ms) until cancelled.
  static Timer periodic(std::chrono::milliseconds interval, std::function<void()> fn);

  void cancel();
  // True until a one-shot timer fired or any timer was cancelled.
  bool isActive() const { return core_ && core_->active; }

 private:
  static Timer start(std::chrono::milliseconds interval, bool periodic, std::function<void()> fn);
  std::shared_ptr<detail::TimerCore> core_;
};

}  // namespace platform
