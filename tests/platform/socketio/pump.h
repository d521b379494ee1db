#pragma once
// Main-loop pumps with a real-time limit, for the realtime tests.
#include <chrono>
#include <functional>

#include "support/main_loop_pumps.h"
#include "support/wait_limit.h"

namespace testsupport {

// Iterates the default main context until `done` answers true or `limit` passes; returns done().
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit);
// Iterates the default main context for `span`.
void pumpFor(std::chrono::milliseconds span);
// Blocking iterations of the default main context (one poll each) until `done` answers true;
// returns how many it took. A failure, and -1, when `limit` passes first.
int turnsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit);

}  // namespace testsupport
