#pragma once
#include <concepts>
#include <coroutine>
#include <memory>
#include <functional>
#include <type_traits>
#include <utility>

#include "platform/async/task.h"

namespace platform {

// A liveness token for the object it is a member of: it expires when the object dies. Copying
// the object gives the copy its own token (a copy is a different owner).
class Lifetime {
 public:
  Lifetime() = default;
  Lifetime(const Lifetime&) : Lifetime() {}
  Lifetime& operator=(const Lifetime&) { return *this; }
  ~Lifetime() = default;

  std::weak_ptr<void> token() const { return token_; }
  // So a Lifetime is itself an owner for guarded().
  std::weak_ptr<void> lifetime() const { return token_; }

 private:
  std::shared_ptr<int> token_ = std::make_shared<int>(0);
};

// Anything that says when it is gone: Lifetime, TaskScope, Notifier, AsyncNotifier, ...
template <class O>
concept LifetimeOwner = requires(const O& o) {
  { o.lifetime() } -> std::convertible_to<std::weak_ptr<void>>;
};

template <class T>
class [[nodiscard]] Guarded {
 public:
  Guarded(std::weak_ptr<void> owner, Task<T> task) : owner_(std::move(owner)), state_(task.claim()) {}

  bool await_ready() const noexcept { return state_->done() && !owner_.expired(); }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    static_assert(detail::IsTaskPromise<P>::value, "guarded() is awaited from Task coroutines");
    auto c = detail::continuationOf(h);
    c.owner = owner_;
    c.hasOwner = true;
    state_->setContinuation(std::move(c));
    // Already finished but the owner is gone: abandon now rather than never.
    if (state_->done()) {
      auto keep = state_;
      keep->resumeAwaiter();
    }
  }
  T await_resume() { return state_->take(); }

 private:
  std::weak_ptr<void> owner_;
  std::shared_ptr<detail::TaskState<T>> state_;
};

// `co_await guarded(owner, task)`: the task's value or failure, but only while `owner` lives.
// When the owner is gone by the time the task finishes, the awaiting coroutine is not resumed:
// its frame is destroyed (locals' destructors run) and its own Task fails quietly with
// OwnerGone, which wakes its awaiter in turn under that awaiter's guard. The awaited task
// itself always runs to its end.
template <class T>
Guarded<T> guarded(std::weak_ptr<void> owner, Task<T> task) {
  return Guarded<T>(std::move(owner), std::move(task));
}
template <LifetimeOwner O, class T>
Guarded<T> guarded(const O& owner, Task<T> task) {
  return Guarded<T>(owner.lifetime(), std::move(task));
}

// Tasks that belong to one object: spawned tasks run detached, and once the scope is destroyed
// none of their coroutines resumes again (each is dropped at its next resume, as with
// guarded()). Coroutines they await finish their own work. Failures go to the uncaught-error
// handler. Main-thread only.
class TaskScope {
 public:
  TaskScope() = default;
  TaskScope(const TaskScope&) = delete;
  TaskScope& operator=(const TaskScope&) = delete;

  template <class T>
  void spawn(Task<T> task) {
    task.guardCoroutine(life_.token());
    task.detach();
  }
  // Calls fn() (which returns a Task) and spawns its task; fn itself (its captures) is kept
  // until that task finished.
  template <class F>
    requires std::invocable<std::decay_t<F>&>
  void spawn(F&& fn) {
    spawn(keepWhileRunning(std::decay_t<F>(std::forward<F>(fn)), life_.token()));
  }

  std::weak_ptr<void> lifetime() const { return life_.token(); }

 private:
  template <class F>
  static Task<void> keepWhileRunning(F fn, std::weak_ptr<void> owner) {
    auto task = fn();
    task.guardCoroutine(std::move(owner));
    co_await std::move(task);
  }

  Lifetime life_;
};

}  // namespace platform
