#pragma once
// Moving a fake clock over real work: the code under test waits on the clock, but talks to real
// servers and sockets in between, whose answers take real time the clock must not outrun.
#include <chrono>
#include <functional>

#include "platform/async/clock.h"
#include "platform/http/client.h"
#include "support/main_loop_pumps.h"

namespace testsupport {

// Pumps until every HTTP exchange has its answer and the main loop has run dry, both at once:
// what the clock's last move started has finished, or waits on the clock again.
inline bool settleRealWork(int limitMs = kWaitLimitMs) {
  const gint64 end = g_get_monotonic_time() + static_cast<gint64>(limitMs) * 1000;
  for (;;) {
    const int left = static_cast<int>((end - g_get_monotonic_time()) / 1000);
    if (left <= 0 || !pumpUntilDone([] { return platform::http::exchangesInFlight() == 0; }, left)) return false;
    if (!pumpUntilIdle(left)) return false;
    if (platform::http::exchangesInFlight() == 0) return true;
  }
}

// Moves `clock` on by `span`, from one due timer straight to the next, and settles the real
// work each of them starts before moving on (`settled`, when given, must hold as well: work no
// HTTP exchange counts, such as a socket's handshake). Every timer fires at its due time as it
// would in small steps of real pumping, but the waits take no real time, and however slow the
// machine, no answer arrives "late" on the clock. Ends early, once settled, when `stop` holds.
// False when the work did not settle within the wait limit.
inline bool advanceSettled(platform::FakeClock& clock, std::chrono::milliseconds span,
                           const std::function<bool()>& settled = {}, const std::function<bool()>& stop = {}) {
  const auto end = clock.steadyNow() + span;
  auto settle = [&] { return settleRealWork() && (!settled || pumpUntilDone(settled)) && settleRealWork(); };
  for (;;) {
    if (!settle()) return false;
    if (stop && stop()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock.steadyNow());
    const auto due = clock.nextDue();
    if (due < std::chrono::milliseconds::zero() || due > left) {
      clock.advance(left);
      return settle();
    }
    clock.advance(due);
  }
}

}  // namespace testsupport
