#pragma once
// At most two encrypted-media fetches at a time (download, decryption and view files); callers
// that asked for priority (the viewer, saving) go before the others, each kind in arrival order.
// Main-thread only.
#include <deque>
#include <exception>

#include "platform/async/completer.h"
#include "platform/async/task.h"

namespace vantrel {

class E2eMediaDecryptGate {
 public:
  static constexpr int kSlots = 2;

  template <class F>
  static auto run(F body, bool priority = false) -> decltype(body()) {
    auto acquire = acquireSlot(priority);
    co_await std::move(acquire);
    std::exception_ptr error;
    try {
      auto t = body();
      if constexpr (std::is_void_v<typename decltype(t)::value_type>) {
        co_await std::move(t);
        release();
        co_return;
      } else {
        auto v = co_await std::move(t);
        release();
        co_return v;
      }
    } catch (...) {
      error = std::current_exception();
    }
    release();
    std::rethrow_exception(error);
  }
  static int taken() { return state().taken; }
  static size_t waiting() { return state().priority.size() + state().normal.size(); }

 private:
  struct State {
    int taken = 0;
    std::deque<platform::Completer<void>> priority;
    std::deque<platform::Completer<void>> normal;
  };
  static State& state() {
    static State s;
    return s;
  }
  static platform::Task<void> acquireSlot(bool priority) {
    auto& s = state();
    if (s.taken < kSlots) {
      ++s.taken;
      co_return;
    }
    platform::Completer<void> c;
    auto t = c.task();
    (priority ? s.priority : s.normal).push_back(std::move(c));
    co_await std::move(t);
  }
  static void release() {
    auto& s = state();
    // The slot passes straight to the next waiter.
    for (auto* q : {&s.priority, &s.normal}) {
      if (!q->empty()) {
        auto c = std::move(q->front());
        q->pop_front();
        c.complete();
        return;
      }
    }
    if (s.taken > 0) --s.taken;
  }
};

}  // namespace vantrel
