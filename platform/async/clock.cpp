#include "platform/async/clock.h"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <utility>

#include "platform/async/main_context.h"

namespace platform {
namespace {

class RealClock;
RealClock& realClock();

// Every armed timer of the process in one GLib source: the main loop asks each of its sources
// whether it is ready before every poll and after it, and home alone keeps a score of timers
// armed (labels that age, reconnects, debounces), each a source of its own before.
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
    // From the time of arming, as a GLib timeout counts.
    schedule(core, {g_get_monotonic_time() + core->interval.count() * 1000, nextSeq_++});
  }
  void disarm(detail::TimerCore& core) override {
    if (const auto* key = static_cast<const Key*>(std::exchange(core.handle, nullptr))) {
      const Key at = *key;  // a copy: *key is the key of the node being erased
      due_.erase(at);
    }
  }

 private:
  // When a timer is due (monotonic µs, GLib's time) and the order it was first armed in.
  using Key = std::pair<gint64, std::uint64_t>;

  void schedule(const std::shared_ptr<detail::TimerCore>& core, const Key& when) {
    if (!source_) attachSource();
    // The map's own key: a node stays where it is until it is erased.
    core->handle = const_cast<Key*>(&due_.emplace(when, core).first->first);
  }

  void attachSource() {
    static GSourceFuncs funcs = {&RealClock::prepare, &RealClock::check, &RealClock::dispatch, nullptr, nullptr, nullptr};
    source_ = g_source_new(&funcs, sizeof(GSource));
    g_source_set_name(source_, "platform timers");
    // A callback that runs a nested main loop (a modal wait) leaves the other timers running.
    g_source_set_can_recurse(source_, TRUE);
    g_source_attach(source_, g_main_context_default());
  }

  // Due timers are checked against the loop's time for this turn, as GLib's timeouts are.
  bool dueAt(gint64 now) const { return !due_.empty() && due_.begin()->first.first <= now; }

  static gboolean prepare(GSource* source, gint* timeout) {
    const RealClock& c = realClock();
    const gint64 now = g_source_get_time(source);
    if (c.due_.empty()) {
      *timeout = -1;
      return FALSE;
    }
    const gint64 wait = c.due_.begin()->first.first - now;
    if (wait <= 0) {
      *timeout = 0;
      return TRUE;
    }
    *timeout = static_cast<gint>(std::min<gint64>((wait + 999) / 1000, G_MAXINT));
    return FALSE;
  }
  static gboolean check(GSource* source) { return realClock().dueAt(g_source_get_time(source)); }

  static gboolean dispatch(GSource* source, GSourceFunc, gpointer) {
    RealClock& c = realClock();
    const gint64 now = g_source_get_time(source);
    // One at a time, each taken out before it runs: a callback may arm or cancel timers, due ones
    // included, or run a nested loop that comes back here.
    while (c.dueAt(now)) {
      auto first = c.due_.begin();
      const std::uint64_t armed = first->first.second;
      std::shared_ptr<detail::TimerCore> core = std::move(first->second);
      core->handle = nullptr;
      c.due_.erase(first);
      // A periodic timer counts its next interval from this turn, as a GLib timeout does.
      if (fire(core) && core->periodic && !core->handle) c.schedule(core, {now + core->interval.count() * 1000, armed});
    }
    return G_SOURCE_CONTINUE;
  }

  friend std::vector<ArmedTimer> platform::realClockTimersForTesting(std::uint64_t);
  friend std::uint64_t platform::realClockNextArmedForTesting();
  std::map<Key, std::shared_ptr<detail::TimerCore>> due_;
  std::uint64_t nextSeq_ = 0;
  GSource* source_ = nullptr;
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

std::vector<ArmedTimer> realClockTimersForTesting(std::uint64_t firstArmed) {
  std::vector<ArmedTimer> out;
  for (const auto& [key, core] : realClock().due_)
    if (key.second >= firstArmed) out.push_back({key.second, key.first, core});
  std::sort(out.begin(), out.end(), [](const ArmedTimer& a, const ArmedTimer& b) { return a.armed < b.armed; });
  return out;
}

std::uint64_t realClockNextArmedForTesting() { return realClock().nextSeq_; }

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
