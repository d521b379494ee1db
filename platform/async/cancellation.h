#pragma once
#include <functional>
#include <memory>

#include "platform/async/errors.h"
#include "platform/async/subscription.h"

namespace platform {

namespace detail {
struct CancelState;
}

// Read side of a cancellation; a default token is never cancelled. Main-thread only.
class CancellationToken {
 public:
  CancellationToken() = default;
  bool isCancelled() const;
  bool canBeCancelled() const { return state_ != nullptr; }
  // Throws OperationCancelled when cancelled.
  void throwIfCancelled() const;
  // Calls fn once on cancellation (at once if already cancelled); drop the handle to unregister.
  Subscription onCancel(std::function<void()> fn) const;

 private:
  friend class CancellationSource;
  explicit CancellationToken(std::shared_ptr<detail::CancelState> s) : state_(std::move(s)) {}
  std::shared_ptr<detail::CancelState> state_;
};

class CancellationSource {
 public:
  CancellationSource();
  CancellationToken token() const;
  // Runs the registered callbacks in registration order; later calls do nothing.
  void cancel();
  bool isCancelled() const;

 private:
  std::shared_ptr<detail::CancelState> state_;
};

}  // namespace platform
