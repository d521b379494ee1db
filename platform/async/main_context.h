#pragma once
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

typedef struct _GMainContext GMainContext;

namespace platform {

// The main context is GLib's default main context; everything that touches state runs there.

// True on the process's first thread, which runs the GLib main loop.
bool isMainThread();

namespace detail {
// A move-only job, so posted work can carry move-only values.
struct JobBase {
  virtual ~JobBase() = default;
  virtual void run() = 0;
};
template <class F>
struct JobImpl final : JobBase {
  explicit JobImpl(F f) : fn(std::move(f)) {}
  void run() override { fn(); }
  F fn;
};
using Job = std::unique_ptr<JobBase>;
template <class F>
Job makeJob(F&& f) {
  return std::make_unique<JobImpl<std::decay_t<F>>>(std::forward<F>(f));
}
void postJob(Job job);
// An answer nothing shown waits on (a server's receipt the code files away): announced on the main
// thread when its work starts, then posted from any thread. It runs with the main loop's next turn
// for whatever reason that comes, never waking the loop itself; an idle loop takes it within two
// seconds. Each expectUnhurriedJob() is matched by exactly one postUnhurriedJob().
void expectUnhurriedJob();
void postUnhurriedJob(Job job);
// Iterates the main context until done() is true; with a limit, returns false when it passes.
bool iterateMainContextUntil(const std::function<bool()>& done,
                             std::chrono::milliseconds limit = std::chrono::milliseconds::zero());
}  // namespace detail

// Runs fn on the main context, after the current dispatch; callable from any thread.
// Jobs run in the order they were posted.
template <class F>
void postToMain(F&& fn) {
  detail::postJob(detail::makeJob(std::forward<F>(fn)));
}

// Runs fn on `context` (another thread's loop) from any thread: as an attached source, never
// g_main_context_invoke, which runs fn right in the caller whenever no thread holds the context.
void postToContext(GMainContext* context, std::function<void()> fn);

// Dispatches whatever is ready on the main context without blocking (tests and fake clocks).
void drainMainContext(int maxIterations = 10000);

// Receives exceptions that escape detached tasks, timer callbacks, posted jobs and listeners.
using AsyncErrorHandler = std::function<void(std::exception_ptr)>;
// Installs a handler (an empty one restores the default g_warning); returns the previous one.
AsyncErrorHandler setUncaughtAsyncErrorHandler(AsyncErrorHandler handler);
void reportUncaughtAsyncError(std::exception_ptr error) noexcept;

// what() of the exception, or a fixed text for non-standard ones.
std::string describeException(std::exception_ptr error);

}  // namespace platform
