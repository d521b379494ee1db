/*
 * Arms one-shot and repeating callbacks on the process clock through a shared core that the Timer
 * handle keeps, so cancel() can mark that core inactive and disarm it.
 */
#include "platform/async/timer.h"

#include <algorithm>

#include "platform/async/thread_check.h"

namespace platform {

Timer Timer::once(std::chrono::milliseconds delay, std::function<void()> fn) {
  return start(std::max(delay, std::chrono::milliseconds::zero()), false, std::move(fn));
}

Timer Timer::periodic(std::chrono::milliseconds interval, std::function<void()> fn) {
  // An interval of 0 becomes 1 ms, so the period stays positive.
  return start(std::max(interval, std::chrono::milliseconds(1)), true, std::move(fn));
}

Timer Timer::start(std::chrono::milliseconds interval, bool periodic, std::function<void()> fn) {
  assertMainThread("Timer");
  Timer t;
  t.core_ = std::make_shared<detail::TimerCore>();
  t.core_->fn = std::move(fn);
  t.core_->interval = interval;
  t.core_->periodic = periodic;
  Clock& c = clock();
  t.core_->clock = &c;
  c.arm(t.core_);
  return t;
}

void Timer::cancel() {
  if (!core_) return;
  // Emptying core_ first makes a repeated cancel() return early; the local keeps the core alive.
  auto core = std::move(core_);
  core->active = false;
  if (core->clock) {
    Clock* c = std::exchange(core->clock, nullptr);
    c->disarm(*core);
  }
  // Release captures now, unless the callback is running (it is released when it returns).
  if (!core->firing) core->fn = nullptr;
}

}  // namespace platform
