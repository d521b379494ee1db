#pragma once
#include <atomic>
#include <cstddef>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/async/cancellation.h"
#include "platform/async/completer.h"
#include "platform/async/main_context.h"
#include "platform/async/task.h"

namespace platform {

namespace detail {
void submitToWorker(Job job);
}

// Threads in the shared worker pool (fixed: between 2 and 4, by core count).
std::size_t workerCount();

// Runs fn on the worker pool and resumes the awaiter on the main context with its value or
// exception. fn must own what it uses (capture copies, never references to main-loop state);
// it is destroyed on the worker.
template <class F>
auto runInWorker(F fn) -> Task<std::invoke_result_t<F&>> {
  using R = std::invoke_result_t<F&>;
  Completer<R> completer;
  Task<R> task = completer.task();
  detail::submitToWorker(detail::makeJob([fn = std::move(fn), c = std::move(completer)]() mutable {
    completeWith(c, fn);
  }));
  return task;
}

// As runInWorker, for an answer nothing shown waits on (a receipt the caller files away): it
// reaches the awaiter with the main loop's next turn, whatever that turn is for, rather than in a
// turn of its own (see detail::postUnhurriedJob). Main thread.
template <class F>
auto runInWorkerUnhurried(F fn) -> Task<std::invoke_result_t<F&>> {
  using R = std::invoke_result_t<F&>;
  auto completer = std::make_shared<Completer<R>>();
  Task<R> task = completer->task();
  detail::expectUnhurriedJob();
  detail::submitToWorker(detail::makeJob([fn = std::move(fn), completer]() mutable {
    std::exception_ptr error;
    if constexpr (std::is_void_v<R>) {
      try {
        fn();
      } catch (...) {
        error = std::current_exception();
      }
      detail::postUnhurriedJob(detail::makeJob([completer, error] {
        if (error) completer->fail(error);
        else completer->complete();
      }));
    } else {
      std::optional<R> value;
      try {
        value.emplace(fn());
      } catch (...) {
        error = std::current_exception();
      }
      detail::postUnhurriedJob(detail::makeJob([completer, error, value = std::move(value)]() mutable {
        if (error) completer->fail(error);
        else completer->complete(std::move(*value));
      }));
    }
  }));
  return task;
}

// As runInWorker; when the token is cancelled first the awaiter gets OperationCancelled at once, fn is
// skipped if it has not started yet, and a result that arrives late is dropped.
template <class F>
auto runInWorker(F fn, CancellationToken token) -> Task<std::invoke_result_t<F&>> {
  using R = std::invoke_result_t<F&>;
  token.throwIfCancelled();
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  auto completer = std::make_shared<Completer<R>>();
  Task<R> task = completer->task();
  detail::submitToWorker(detail::makeJob([fn = std::move(fn), completer, cancelled]() mutable {
    if (cancelled->load()) return;  // the completer already failed
    completeWith(*completer, fn);
  }));
  Subscription onCancel = token.onCancel([completer, cancelled] {
    cancelled->store(true);
    completer->fail(OperationCancelled());
  });
  co_return co_await std::move(task);
}

}  // namespace platform
