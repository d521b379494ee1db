#pragma once
#include "platform/async/main_context.h"

namespace platform {

// Receives a use of main-thread-only API from another thread (debug builds); `what` names the
// API. The default prints it and aborts. Tests install one that throws or records.
using ThreadViolationHandler = void (*)(const char* what);
// Returns the previous handler; nullptr restores the default. Callable from any thread.
ThreadViolationHandler setThreadViolationHandler(ThreadViolationHandler handler);

namespace detail {
void reportThreadViolation(const char* what);
}

// Debug builds check that main-thread-only state (containers, notifiers, streams, timers) is
// touched on the main thread; a data race there would otherwise corrupt state silently.
inline void assertMainThread([[maybe_unused]] const char* what) {
#ifndef NDEBUG
  if (!isMainThread()) detail::reportThreadViolation(what);
#endif
}

}  // namespace platform
