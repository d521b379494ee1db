#pragma once
#include <cstddef>
#include <deque>
#include <memory>
#include <type_traits>

#include "platform/async/completer.h"
#include "platform/async/task.h"

namespace platform {

// Runs async jobs one at a time, in the order run() was called: a job starts only after the
// previous one finished (with a value or a failure). A job's failure reaches its own caller
// only. Jobs already queued still run if the queue object is destroyed. Main-thread only.
class SerialQueue {
 public:
  // job: a callable returning Task<T>; it is called when its turn comes.
  template <class F>
  auto run(F job) -> std::invoke_result_t<F&> {
    static_assert(detail::IsTask<std::invoke_result_t<F&>>::value, "job must return a Task");
    return runImpl(impl_, std::move(job));
  }
  bool isBusy() const { return impl_->running; }
  // Jobs waiting behind the running one.
  std::size_t waiting() const { return impl_->waiting.size(); }

 private:
  struct Impl {
    bool running = false;
    std::deque<Completer<void>> waiting;
  };
  struct Turn {
    std::shared_ptr<Impl> impl;
    ~Turn() {
      if (impl->waiting.empty()) {
        impl->running = false;
        return;
      }
      Completer<void> next = std::move(impl->waiting.front());
      impl->waiting.pop_front();
      next.complete();  // the queue stays busy; the next job owns it now
    }
  };
  template <class F>
  static auto runImpl(std::shared_ptr<Impl> impl, F job) -> std::invoke_result_t<F&> {
    if (impl->running) {
      Completer<void> turn;
      Task<void> myTurn = turn.task();
      impl->waiting.push_back(std::move(turn));
      co_await std::move(myTurn);
    } else {
      impl->running = true;
    }
    Turn turn{impl};
    co_return co_await job();
  }

  std::shared_ptr<Impl> impl_ = std::make_shared<Impl>();
};

}  // namespace platform
