#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/async/cancellation.h"
#include "platform/async/completer.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/async/thread_check.h"

namespace platform {

namespace detail {
template <class T>
struct StreamCore {
  struct Listener {
    std::function<void(const T&)> onData;
    std::function<void()> onDone;
    bool active = true;
  };
  std::vector<std::shared_ptr<Listener>> listeners;
  bool closed = false;

  void remove(const Listener* l) {
    std::erase_if(listeners, [&](const auto& p) { return p.get() == l; });
  }
};
}  // namespace detail

// The listening side of a broadcast StreamController. Main-thread only.
template <class T>
class Stream {
 public:
  Stream() = default;

  // Calls onData for every later event until the Subscription is dropped; onDone when the
  // controller closes. Listening to a closed (or empty) stream gives an inactive subscription.
  Subscription listen(std::function<void(const T&)> onData, std::function<void()> onDone = {}) const {
    assertMainThread("Stream::listen");
    if (!core_ || core_->closed) return {};
    auto l = std::make_shared<typename detail::StreamCore<T>::Listener>();
    l->onData = std::move(onData);
    l->onDone = std::move(onDone);
    core_->listeners.push_back(l);
    return Subscription([weakCore = std::weak_ptr(core_), weakL = std::weak_ptr(l)] {
      auto listener = weakL.lock();
      if (!listener) return;
      listener->active = false;
      if (auto c = weakCore.lock()) c->remove(listener.get());
    });
  }

  // The next event; fails with StreamClosed or OperationCancelled.
  Task<T> next(CancellationToken token = {}) const { return nextImpl(*this, std::move(token)); }

  bool valid() const { return core_ != nullptr; }

 private:
  template <class>
  friend class StreamController;
  explicit Stream(std::shared_ptr<detail::StreamCore<T>> c) : core_(std::move(c)) {}

  static Task<T> nextImpl(Stream s, CancellationToken token) {
    token.throwIfCancelled();
    if (!s.core_ || s.core_->closed) throw StreamClosed();
    Completer<T> c;
    Task<T> got = c.task();
    Subscription sub = s.listen([&c](const T& v) { c.complete(v); }, [&c] { c.fail(StreamClosed()); });
    Subscription onCancel = token.onCancel([&c] { c.fail(OperationCancelled()); });
    co_return co_await std::move(got);
  }

  std::shared_ptr<detail::StreamCore<T>> core_;
};

// A broadcast stream source: add() delivers the event synchronously to the listeners present at
// that moment, in subscription order. A listener that throws is reported and the others still
// get the event. Destroying the controller closes the stream. Main-thread only.
template <class T>
class StreamController {
 public:
  StreamController() = default;
  ~StreamController() { close(); }
  StreamController(StreamController&&) noexcept = default;
  StreamController& operator=(StreamController&& o) noexcept {
    if (this != &o) {
      close();
      core_ = std::move(o.core_);
    }
    return *this;
  }
  StreamController(const StreamController&) = delete;
  StreamController& operator=(const StreamController&) = delete;

  Stream<T> stream() const { return Stream<T>(core_); }

  void add(const T& event) {
    assertMainThread("StreamController::add");
    if (!core_ || core_->closed) return;
    auto snapshot = core_->listeners;  // listeners may unsubscribe or subscribe while we deliver
    for (auto& l : snapshot) {
      if (!l->active || !l->onData) continue;
      try {
        l->onData(event);
      } catch (...) {
        reportUncaughtAsyncError(std::current_exception());
      }
    }
  }

  void close() {
    if (!core_ || core_->closed) return;
    core_->closed = true;
    auto snapshot = std::move(core_->listeners);
    core_->listeners.clear();
    for (auto& l : snapshot) {
      if (!l->active) continue;
      l->active = false;
      if (l->onDone) {
        try {
          l->onDone();
        } catch (...) {
          reportUncaughtAsyncError(std::current_exception());
        }
      }
    }
  }

  bool isClosed() const { return !core_ || core_->closed; }
  bool hasListeners() const { return core_ && !core_->listeners.empty(); }
  std::size_t listenerCount() const { return core_ ? core_->listeners.size() : 0; }

 private:
  std::shared_ptr<detail::StreamCore<T>> core_ = std::make_shared<detail::StreamCore<T>>();
};

}  // namespace platform
