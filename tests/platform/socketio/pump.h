#pragma once
// Main-loop pumps with a real-time limit, for the realtime tests.
#include <chrono>
#include <functional>

namespace testsupport {

// Iterates the default main context until `done` answers true or `limit` passes; returns done().
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));
// Iterates the default main context for `span`.
void pumpFor(std::chrono::milliseconds span);

}  // namespace testsupport
