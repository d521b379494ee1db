#pragma once
#include <atomic>
#include <exception>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "platform/async/task.h"

namespace platform {

// The producer side of a Task. complete()/fail() may be called from any thread; the result is
// always handed to the awaiter from the main loop (never inside complete() itself), so an
// awaiter cannot re-enter the code that completes it. The first result wins; later calls
// return false. A Completer destroyed without a result fails its task with BrokenPromise.
template <class T = void>
class Completer {
 public:
  Completer() : core_(std::make_shared<Core>()) {}
  ~Completer() { breakIfPending(); }
  Completer(Completer&& o) noexcept : core_(std::move(o.core_)) {}
  Completer& operator=(Completer&& o) noexcept {
    if (this != &o) {
      breakIfPending();
      core_ = std::move(o.core_);
    }
    return *this;
  }
  Completer(const Completer&) = delete;
  Completer& operator=(const Completer&) = delete;

  // The task this completer resolves; one per completer.
  Task<T> task() {
    if (core_->taskTaken.exchange(true)) throw std::logic_error("Completer::task() called twice");
    return Task<T>(core_->state);
  }

  template <class U = T>
    requires(!std::is_void_v<T>)
  bool complete(U&& value) {
    if (!claim()) return false;
    postToMain([state = core_->state, v = detail::Stored<T>(std::forward<U>(value))]() mutable {
      state->setValue(std::move(v));
      state->resumeAwaiter();
    });
    return true;
  }
  bool complete()
    requires std::is_void_v<T>
  {
    if (!claim()) return false;
    postToMain([state = core_->state] {
      state->setValue();
      state->resumeAwaiter();
    });
    return true;
  }
  bool fail(std::exception_ptr error) {
    if (!claim()) return false;
    post(std::move(error), !core_->taskTaken.load());
    return true;
  }
  template <class E>
  bool fail(E error) {
    return fail(std::make_exception_ptr(std::move(error)));
  }

  // True once complete() or fail() was called (the awaiter may not have resumed yet).
  bool isCompleted() const { return !core_ || core_->claimed.load(); }

  // Settles the task without a result when nothing holds it any more (it was detached or
  // dropped), so a worker's fire-and-forget job does not wake the main loop to hand a value to
  // no one. A detach racing this call reads as still held. False when a task still holds it.
  bool dropIfAbandoned() {
    if (!core_ || !core_->taskTaken.load() || core_->state.use_count() != 1) return false;
    return claim();
  }

 private:
  struct Core {
    std::atomic<bool> claimed{false};
    std::atomic<bool> taskTaken{false};
    std::shared_ptr<detail::TaskState<T>> state = std::make_shared<detail::TaskState<T>>();
  };
  bool claim() { return core_ && !core_->claimed.exchange(true); }
  void post(std::exception_ptr error, bool quiet) {
    postToMain([state = core_->state, error = std::move(error), quiet] {
      if (quiet) state->setQuiet();
      state->setException(error);
      state->resumeAwaiter();
    });
  }
  void breakIfPending() {
    if (core_ && !core_->claimed.exchange(true)) {
      // Nobody took the task: nothing waits, nothing to report.
      if (core_->taskTaken.load()) post(std::make_exception_ptr(BrokenPromise()), false);
    }
  }

  std::shared_ptr<Core> core_;
};

// Runs fn and settles the completer with its value, or with the exception it throws. A value
// nobody waits for any more stays where it was made; a failure still reaches the main loop,
// which reports it.
template <class R, class F>
void completeWith(Completer<R>& completer, F& fn) {
  try {
    if constexpr (std::is_void_v<R>) {
      fn();
      if (!completer.dropIfAbandoned()) completer.complete();
    } else {
      R value = fn();
      if (!completer.dropIfAbandoned()) completer.complete(std::move(value));
    }
  } catch (...) {
    completer.fail(std::current_exception());
  }
}

}  // namespace platform
