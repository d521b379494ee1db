#pragma once
// Main-loop pumps with a real-time limit, for the realtime tests.
#include <chrono>
#include <functional>

#include "support/wait_limit.h"

namespace testsupport {

// Iterates the default main context until `done` answers true or `limit` passes; returns done().
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit);
// Iterates the default main context for `span`.
void pumpFor(std::chrono::milliseconds span);
// Iterates the default main context until a marker idle at the lowest priority has run, which
// happens only once no other source is ready: what was queued, and what that queued in turn for
// now, has run. The wait before checking that a local step did not happen.
bool pumpUntilIdle(std::chrono::milliseconds limit = kWaitLimit);
// Blocking iterations of the default main context (one poll each) until `done` answers true;
// returns how many it took. A failure, and -1, when `limit` passes first.
int turnsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit);

}  // namespace testsupport
