#include "platform/async/clock.h"

#include <glib.h>

#include <algorithm>
#include <atomic>

#include "platform/async/main_context.h"

namespace platform {
namespace {

class RealClock final : public Clock {
 public:
  std::chrono::steady_clock::time_point steadyNow() const override {
    return std::chrono::steady_clock::now();
  }
  std::chrono::system_clock::time_point wallNow() const override {
    return std::chrono::system_clock::now();
  }

 protected:
  void arm(const std::shared_ptr<detail::TimerCore>& core) override {
    if (!core->periodic && core->interval.count() == 0) {
      // Due now: a job after the current dispatch rather than a source of its own, so it runs in
      // the turn that armed it (the socket's frames, a worker's answer) instead of costing one
      // more poll. A cancelled timer's job finds it inactive.
      postToMain([core] { fire(core); });
      return;
    }
    GSource* source = g_timeout_source_new(static_cast<guint>(core->interval.count()));
    g_source_set_callback(source, &RealClock::dispatch, new std::shared_ptr<detail::TimerCore>(core),
                          [](gpointer p) { delete static_cast<std::shared_ptr<detail::TimerCore>*>(p); });
    g_source_attach(source, g_main_context_default());
    core->handle = source;  // our reference, dropped in disarm()
  }
  void disarm(detail::TimerCore& core) override {
    if (auto* source = static_cast<GSource*>(std::exchange(core.handle, nullptr))) {
      g_source_destroy(source);
      g_source_unref(source);
    }
  }

 private:
  static gboolean dispatch(gpointer data) {
    auto core = *static_cast<std::shared_ptr<detail::TimerCore>*>(data);
    return fire(core) ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  }
};

RealClock& realClock() {
  static RealClock* c = new RealClock;
  return *c;
}

std::atomic<Clock*> gOverride{nullptr};

}  // namespace

bool Clock::fire(const std::shared_ptr<detail::TimerCore>& core) {
  if (!core->active) return false;
  if (!core->periodic) core->active = false;
  core->firing = true;
  try {
    if (core->fn) core->fn();
  } catch (...) {
    reportUncaughtAsyncError(std::current_exception());
  }
  core->firing = false;
  if (!core->active) {
    core->fn = nullptr;
    return false;
  }
  return true;
}

Clock& clock() {
  Clock* c = gOverride.load();
  return c ? *c : realClock();
}

Clock* setClockForTesting(Clock* c) { return gOverride.exchange(c); }

FakeClock::FakeClock(std::chrono::system_clock::time_point wallStart)
    : steady_(std::chrono::steady_clock::time_point(std::chrono::hours(24))), wall_(wallStart) {}

FakeClock::~FakeClock() {
  // Timers that outlive the clock become inert.
  for (auto& e : entries_) {
    e.core->clock = nullptr;
    e.core->active = false;
  }
}

void FakeClock::arm(const std::shared_ptr<detail::TimerCore>& core) {
  entries_.push_back(Entry{steady_ + core->interval, nextSeq_++, core});
}

void FakeClock::disarm(detail::TimerCore& core) {
  std::erase_if(entries_, [&](const Entry& e) { return e.core.get() == &core; });
}

std::chrono::milliseconds FakeClock::nextDue() const {
  if (entries_.empty()) return std::chrono::milliseconds(-1);
  auto it = std::min_element(entries_.begin(), entries_.end(),
                             [](const Entry& a, const Entry& b) { return a.due < b.due; });
  return std::chrono::duration_cast<std::chrono::milliseconds>(it->due - steady_);
}

void FakeClock::advance(std::chrono::milliseconds by) {
  const auto target = steady_ + std::max(by, std::chrono::milliseconds::zero());
  drainMainContext();
  for (;;) {
    auto it = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
      return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    if (it == entries_.end() || it->due > target) break;
    wall_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(it->due - steady_);
    steady_ = it->due;
    auto core = it->core;
    if (core->periodic) {
      it->due += core->interval;
      it->seq = nextSeq_++;
    } else {
      entries_.erase(it);
      core->clock = nullptr;  // nothing left to disarm; the Timer may outlive this clock
    }
    if (!fire(core)) disarm(*core);
    drainMainContext();
  }
  wall_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(target - steady_);
  steady_ = target;
  drainMainContext();
}

}  // namespace platform
