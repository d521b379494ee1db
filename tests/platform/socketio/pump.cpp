/*
 * Drives the default GLib main context from a test until a condition holds or a time limit passes,
 * either by polling or by counting blocking turns.
 */
#include "tests/platform/socketio/pump.h"

#include <glib.h>
#include <gtest/gtest.h>


namespace testsupport {

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return done();
    // Non-blocking with a short sleep, so the limit holds even when no source is ready.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

void pumpFor(std::chrono::milliseconds span) {
  pumpUntil([] { return false; }, span);
}

int turnsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  bool expired = false;
  // The timer also wakes the blocking iteration below, which could otherwise wait forever.
  const guint guard = g_timeout_add_once(
      static_cast<guint>(limit.count()), [](gpointer flag) { *static_cast<bool*>(flag) = true; }, &expired);
  int turns = 0;
  while (!done() && !expired) {
    g_main_context_iteration(nullptr, TRUE);
    ++turns;
  }
  if (expired) {
    ADD_FAILURE() << "not done after " << limit.count() << " ms";
    return -1;
  }
  // Removed only on this path, since a one-shot source that has fired is already gone.
  g_source_remove(guard);
  return turns;
}

}  // namespace testsupport
