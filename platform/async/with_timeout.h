#pragma once
#include <chrono>
#include <memory>
#include <string>

#include "platform/async/completer.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"

namespace platform {

namespace detail {
template <class T>
Task<void> forwardResult(Task<T> task, std::shared_ptr<Completer<T>> out) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      out->complete();
    } else {
      out->complete(co_await std::move(task));
    }
  } catch (...) {
    out->fail(std::current_exception());
  }
}
}  // namespace detail

// The task's result, or TimeoutError("<what> timed out after N ms") once `limit` passes on the
// process clock. The task keeps running after a timeout (pass it a CancellationToken to stop
// it); its late result or failure is dropped silently.
template <class T>
Task<T> withTimeout(Task<T> task, std::chrono::milliseconds limit, std::string what = "Operation") {
  auto out = std::make_shared<Completer<T>>();
  Task<T> result = out->task();
  detail::forwardResult(std::move(task), out).detach();
  Timer timer = Timer::once(limit, [out, limit, what = std::move(what)] {
    out->fail(TimeoutError(what, limit));
  });
  co_return co_await std::move(result);
}

}  // namespace platform
