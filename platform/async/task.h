#pragma once
#include <chrono>
#include <coroutine>
#include <exception>
#include <typeinfo>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/async/errors.h"
#include "platform/async/main_context.h"

namespace platform {

template <class T = void>
class Task;

namespace detail {

struct Unit {};
template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, Unit, T>;

// What a guarded continuation needs from the awaiting frame's result cell, whatever its type.
class TaskStateBase {
 public:
  virtual ~TaskStateBase() = default;
  // Every later resume of the producing coroutine is skipped once `owner` expired.
  void guardWith(std::weak_ptr<void> owner) {
    guard_ = std::move(owner);
    guarded_ = true;
  }
  bool ownerGone() const { return guarded_ && guard_.expired(); }
  // The producing frame was destroyed because its owner died: fail quietly, wake the awaiter.
  virtual void settleOwnerGone() = 0;

 private:
  std::weak_ptr<void> guard_;
  bool guarded_ = false;
};

// The coroutine waiting for a result, and what decides whether it may still run.
struct Continuation {
  std::coroutine_handle<> handle;
  std::shared_ptr<TaskStateBase> awaiting;  // null when the awaiter is not a Task coroutine
  std::weak_ptr<void> owner;
  bool hasOwner = false;

  bool abandoned() const { return awaiting && ((hasOwner && owner.expired()) || awaiting->ownerGone()); }
};

// The result cell shared by a Task and whatever produces its result (a coroutine frame or a
// Completer). Main-thread only. A failure nobody took is reported when the cell dies, except
// OwnerGone, which only ever means "the owner went away".
template <class T>
class TaskState final : public TaskStateBase {
 public:
  TaskState() = default;
  TaskState(const TaskState&) = delete;
  TaskState& operator=(const TaskState&) = delete;
  ~TaskState() override {
    if (result_.index() == 2 && !observed_ && !quiet_) {
      reportUncaughtAsyncError(std::get<2>(result_));
    }
  }

  bool done() const { return result_.index() != 0; }
  template <class... A>
  void setValue(A&&... a) {
    result_.template emplace<1>(std::forward<A>(a)...);
  }
  void setException(std::exception_ptr e) {
    if (isOwnerGone(e)) quiet_ = true;
    result_.template emplace<2>(std::move(e));
  }
  // Failures of a task nobody ever held (an unused Completer) are not worth a warning.
  void setQuiet() { quiet_ = true; }

  void setContinuation(Continuation c) { continuation_ = std::move(c); }
  // Callers hold a reference to this cell: abandoning the awaiter destroys its frame, which
  // may hold the Task's own reference.
  void resumeAwaiter() {
    auto c = std::exchange(continuation_, {});
    if (!c.handle) return;
    if (!c.abandoned()) {
      c.handle.resume();
      return;
    }
    quiet_ = true;  // the result had a taker; it went away with its owner
    c.handle.destroy();
    c.awaiting->settleOwnerGone();
  }
  void settleOwnerGone() override {
    setException(std::make_exception_ptr(OwnerGone()));
    resumeAwaiter();
  }
  void markAwaited() {
    if (awaited_) throw std::logic_error("Task awaited twice");
    awaited_ = true;
  }

  T take() {
    observed_ = true;
    if (result_.index() == 2) std::rethrow_exception(std::get<2>(result_));
    if constexpr (!std::is_void_v<T>) return std::move(std::get<1>(result_));
  }
  std::exception_ptr error() const {
    return result_.index() == 2 ? std::get<2>(result_) : std::exception_ptr{};
  }

 private:
  static bool isOwnerGone(const std::exception_ptr& e) {
#if defined(__GLIBCXX__)
    // libstdc++ names the type an exception_ptr holds: no throw just to ask. Each failed task
    // otherwise unwound once more, reading the libraries' unwind tables in.
    const std::type_info* held = e.__cxa_exception_type();
    return held && *held == typeid(OwnerGone);
#else
    try {
      std::rethrow_exception(e);
    } catch (const OwnerGone&) {
      return true;
    } catch (...) {
      return false;
    }
#endif
  }

  std::variant<std::monostate, Stored<T>, std::exception_ptr> result_;
  Continuation continuation_;
  bool observed_ = false;
  bool awaited_ = false;
  bool quiet_ = false;
};

template <class T>
class PromiseBase {
 public:
  // Eager: the body runs up to its first suspension inside the call.
  std::suspend_never initial_suspend() noexcept { return {}; }

  // The frame destroys itself at the end; the result lives on in the shared state. The awaiter
  // resumes here, while the finished frame is still alive, which keeps ownership simple.
  struct FinalAwaiter {
    std::shared_ptr<TaskState<T>> state;
    bool await_ready() noexcept {
      state->resumeAwaiter();
      return true;
    }
    void await_suspend(std::coroutine_handle<>) noexcept {}
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return FinalAwaiter{state_}; }
  void unhandled_exception() noexcept { state_->setException(std::current_exception()); }
  const std::shared_ptr<TaskState<T>>& state() const { return state_; }

 protected:
  std::shared_ptr<TaskState<T>> state_ = std::make_shared<TaskState<T>>();
};

template <class T>
class Promise : public PromiseBase<T> {
 public:
  Task<T> get_return_object();
  template <class U = T>
  void return_value(U&& v) {
    this->state_->setValue(std::forward<U>(v));
  }
};

template <>
class Promise<void> : public PromiseBase<void> {
 public:
  Task<void> get_return_object();
  void return_void() { this->state_->setValue(); }
};

template <class P>
struct IsTaskPromise : std::false_type {};
template <class T>
struct IsTaskPromise<Promise<T>> : std::true_type {};

// The continuation for a coroutine suspended on a task; Task coroutines carry their cell so a
// guard can skip them.
template <class P>
Continuation continuationOf(std::coroutine_handle<P> h) {
  if constexpr (IsTaskPromise<P>::value) {
    return Continuation{.handle = h, .awaiting = h.promise().state()};
  } else {
    return Continuation{.handle = h};
  }
}

template <class T>
struct IsTask : std::false_type {};
template <class T>
struct IsTask<Task<T>> : std::true_type {
  using value_type = T;
};

}  // namespace detail

// A coroutine result. Eager: it starts running when called. `co_await task` yields the value or
// rethrows the failure; continuations always run on the main context. A Task that is dropped
// (or detach()ed) before it finishes keeps running; a failure nobody awaited goes to the
// uncaught-error handler. Move-only, awaitable once.
template <class T>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::Promise<T>;
  using value_type = T;

  Task() = default;
  explicit Task(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}
  Task(Task&&) noexcept = default;
  Task& operator=(Task&&) noexcept = default;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  bool valid() const { return state_ != nullptr; }
  bool isDone() const { return state_ && state_->done(); }
  // Lets the work finish on its own; a failure is reported to the uncaught-error handler.
  void detach() { state_.reset(); }
  // Once `owner` expired, the coroutine behind this task is dropped at its next resume instead
  // of running on (TaskScope). No effect on a finished task or one without a coroutine.
  void guardCoroutine(std::weak_ptr<void> owner) {
    if (state_) state_->guardWith(std::move(owner));
  }

  struct Awaiter {
    std::shared_ptr<detail::TaskState<T>> state;
    bool await_ready() const noexcept { return state->done(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) noexcept {
      state->setContinuation(detail::continuationOf(h));
    }
    T await_resume() { return state->take(); }
  };
  Awaiter operator co_await() && { return Awaiter{claim()}; }
  Awaiter operator co_await() & { return Awaiter{claim()}; }

  // For blockOn and combinators.
  std::shared_ptr<detail::TaskState<T>> claim() {
    if (!state_) throw std::logic_error("Task is empty or was already awaited");
    state_->markAwaited();
    return std::move(state_);
  }

 private:
  std::shared_ptr<detail::TaskState<T>> state_;
};

namespace detail {
template <class T>
Task<T> Promise<T>::get_return_object() {
  return Task<T>(this->state_);
}
inline Task<void> Promise<void>::get_return_object() { return Task<void>(this->state_); }
}  // namespace detail

// Runs the main context until the task finishes and returns its value or rethrows its failure.
// For tests and program edges only; never call it from inside a coroutine or a callback.
template <class T>
T blockOn(Task<T> task) {
  auto state = task.claim();
  detail::iterateMainContextUntil([&] { return state->done(); });
  return state->take();
}

// As above, but gives up after `limit` of real time with TimeoutError (keeps a broken test from
// hanging). The task itself keeps running.
template <class T>
T blockOn(Task<T> task, std::chrono::milliseconds limit) {
  auto state = task.claim();
  if (!detail::iterateMainContextUntil([&] { return state->done(); }, limit)) {
    throw TimeoutError("blockOn", limit);
  }
  return state->take();
}

// A finished task.
template <class T>
Task<std::decay_t<T>> readyTask(T&& value) {
  auto s = std::make_shared<detail::TaskState<std::decay_t<T>>>();
  s->setValue(std::forward<T>(value));
  return Task<std::decay_t<T>>(std::move(s));
}
inline Task<void> readyTask() {
  auto s = std::make_shared<detail::TaskState<void>>();
  s->setValue();
  return Task<void>(std::move(s));
}
template <class T = void>
Task<T> failedTask(std::exception_ptr error) {
  auto s = std::make_shared<detail::TaskState<T>>();
  s->setException(std::move(error));
  return Task<T>(std::move(s));
}

// Awaits every task (they already run concurrently) and rethrows the first failure, if any,
// once all have finished.
template <class T>
Task<std::vector<T>> whenAll(std::vector<Task<T>> tasks) {
  std::vector<T> values;
  values.reserve(tasks.size());
  std::exception_ptr first;
  for (auto& t : tasks) {
    try {
      values.push_back(co_await std::move(t));
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
  co_return values;
}
inline Task<void> whenAll(std::vector<Task<void>> tasks) {
  std::exception_ptr first;
  for (auto& t : tasks) {
    try {
      co_await std::move(t);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace platform
