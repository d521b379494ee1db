#pragma once
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/async/completer.h"
#include "platform/async/task.h"

namespace platform {

// Coalesces concurrent runs: while one job is in flight, later callers do not start their job
// but receive the same result (or failure). Once it finished, the next run() starts a new job.
// Main-thread only.
template <class T = void>
class SingleFlight {
 public:
  template <class F>
  Task<T> run(F job) {
    static_assert(std::is_same_v<std::invoke_result_t<F&>, Task<T>>, "job must return Task<T>");
    return runImpl(impl_, std::move(job));
  }
  bool inFlight() const { return impl_->running; }

 private:
  struct Impl {
    bool running = false;
    std::vector<Completer<T>> waiters;
  };
  template <class F>
  static Task<T> runImpl(std::shared_ptr<Impl> impl, F job) {
    if (impl->running) {
      Completer<T> c;
      Task<T> shared = c.task();
      impl->waiters.push_back(std::move(c));
      co_return co_await std::move(shared);
    }
    impl->running = true;
    std::exception_ptr error;
    std::optional<detail::Stored<T>> value;
    try {
      if constexpr (std::is_void_v<T>) {
        co_await job();
        value.emplace();
      } else {
        value.emplace(co_await job());
      }
    } catch (...) {
      error = std::current_exception();
    }
    impl->running = false;
    auto waiters = std::move(impl->waiters);
    impl->waiters.clear();
    for (auto& w : waiters) {
      if (error) {
        w.fail(error);
      } else if constexpr (std::is_void_v<T>) {
        w.complete();
      } else {
        w.complete(*value);
      }
    }
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) co_return std::move(*value);
  }

  std::shared_ptr<Impl> impl_ = std::make_shared<Impl>();
};

}  // namespace platform
