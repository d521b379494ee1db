#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Clock;

namespace detail {
// The shared part of a Timer; the clock fires it, the Timer cancels it.
struct TimerCore {
  std::function<void()> fn;
  std::chrono::milliseconds interval{0};
  bool periodic = false;
  bool active = true;
  bool firing = false;
  Clock* clock = nullptr;
  void* handle = nullptr;  // clock-specific
};
}  // namespace detail

// Time and timers. The process clock keeps its timers in one GLib source on the main context (a
// one-shot timer due at once is a posted job, run after the current dispatch); tests
// install a FakeClock that fires timers only when advanced.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::steady_clock::time_point steadyNow() const = 0;
  virtual std::chrono::system_clock::time_point wallNow() const = 0;

 protected:
  friend class Timer;
  // Starts calling fire(core) after core->interval (again every interval when periodic).
  virtual void arm(const std::shared_ptr<detail::TimerCore>& core) = 0;
  // Stops it; the clock lets go of the core.
  virtual void disarm(detail::TimerCore& core) = 0;
  // Runs the timer's callback; returns whether it stays armed.
  static bool fire(const std::shared_ptr<detail::TimerCore>& core);
};

// The process clock (the real one unless a test installed another).
Clock& clock();
// Installs a clock for timers created from now on (nullptr restores the real clock); returns
// the previous override.
Clock* setClockForTesting(Clock* clock);

// A timer armed on the real clock, as a test's leak check sees it: the number it was armed as
// (in arming order), when it is due (GLib's monotonic time, µs) and what it runs.
struct ArmedTimer {
  std::uint64_t armed = 0;
  std::int64_t dueUs = 0;
  std::shared_ptr<const detail::TimerCore> core;
};
// The real clock's timers armed as number `firstArmed` or later and still armed; and the number
// the next one will get.
std::vector<ArmedTimer> realClockTimersForTesting(std::uint64_t firstArmed);
std::uint64_t realClockNextArmedForTesting();

// A manual clock: time moves only in advance(), which fires due timers in time order on the
// calling thread and runs the main-context work they release after each one.
class FakeClock : public Clock {
 public:
  explicit FakeClock(std::chrono::system_clock::time_point wallStart =
                         std::chrono::system_clock::time_point(std::chrono::seconds(1767225600)));
  ~FakeClock() override;
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  std::chrono::steady_clock::time_point steadyNow() const override { return steady_; }
  std::chrono::system_clock::time_point wallNow() const override { return wall_; }
  void setWallNow(std::chrono::system_clock::time_point t) { wall_ = t; }

  void advance(std::chrono::milliseconds by);
  // Runs what is due now and the work it releases, without moving time.
  void flush() { advance(std::chrono::milliseconds::zero()); }
  std::size_t pendingTimers() const { return entries_.size(); }
  // Time until the next timer fires, or -1 ms when none is armed.
  std::chrono::milliseconds nextDue() const;

 protected:
  void arm(const std::shared_ptr<detail::TimerCore>& core) override;
  void disarm(detail::TimerCore& core) override;

 private:
  struct Entry {
    std::chrono::steady_clock::time_point due;
    std::uint64_t seq;
    std::shared_ptr<detail::TimerCore> core;
  };
  std::chrono::steady_clock::time_point steady_;
  std::chrono::system_clock::time_point wall_;
  std::uint64_t nextSeq_ = 0;
  std::vector<Entry> entries_;
};

// A FakeClock installed as the process clock for its lifetime.
class ScopedFakeClock : public FakeClock {
 public:
  ScopedFakeClock() : previous_(setClockForTesting(this)) {}
  ~ScopedFakeClock() override { setClockForTesting(previous_); }

 private:
  Clock* previous_;
};

}  // namespace platform
