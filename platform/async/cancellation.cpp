/*
 * A source and its tokens share one CancelState. Registering stores a callback under a rising id,
 * so map order is registration order, and returns a Subscription that erases it. Cancelling sets
 * the flag, then runs the callbacks.
 */
#include "platform/async/cancellation.h"

#include <cstdint>
#include <map>

#include "platform/async/main_context.h"

namespace platform {
namespace detail {
struct CancelState {
  bool cancelled = false;
  std::uint64_t nextId = 1;
  std::map<std::uint64_t, std::function<void()>> callbacks;
};
}  // namespace detail

bool CancellationToken::isCancelled() const { return state_ && state_->cancelled; }

void CancellationToken::throwIfCancelled() const {
  if (isCancelled()) throw OperationCancelled();
}

Subscription CancellationToken::onCancel(std::function<void()> fn) const {
  if (!state_) return {};
  if (state_->cancelled) {
    fn();
    return {};
  }
  auto id = state_->nextId++;
  state_->callbacks.emplace(id, std::move(fn));
  // Weak, so a kept handle does not prolong the state's life.
  return Subscription([weak = std::weak_ptr<detail::CancelState>(state_), id] {
    if (auto s = weak.lock()) s->callbacks.erase(id);
  });
}

CancellationSource::CancellationSource() : state_(std::make_shared<detail::CancelState>()) {}

CancellationToken CancellationSource::token() const { return CancellationToken(state_); }

bool CancellationSource::isCancelled() const { return state_->cancelled; }

void CancellationSource::cancel() {
  if (state_->cancelled) return;
  // Set first, so an onCancel() made inside a callback fires at once.
  state_->cancelled = true;
  auto keep = state_;
  // Moved out, so a callback that drops a subscription cannot disturb the loop below.
  auto callbacks = std::move(keep->callbacks);
  keep->callbacks.clear();
  for (auto& [id, fn] : callbacks) {
    try {
      fn();
    } catch (...) {
      reportUncaughtAsyncError(std::current_exception());
    }
  }
}

}  // namespace platform
