/*
 * Both coroutines await the task of a local Completer, so they resume from a main-loop job.
 */
#include "platform/async/delay.h"

#include "platform/async/completer.h"
#include "platform/async/timer.h"

namespace platform {

Task<void> delay(std::chrono::milliseconds duration, CancellationToken token) {
  token.throwIfCancelled();
  Completer<void> done;
  Task<void> finished = done.task();
  // Declared after done, so the timer and the subscription, which refer to it, are destroyed
  // first.
  Timer timer = Timer::once(duration, [&done] { done.complete(); });
  Subscription onCancel = token.onCancel([&done] { done.fail(OperationCancelled()); });
  co_await std::move(finished);
}

Task<void> yieldToMain() {
  Completer<void> done;
  Task<void> finished = done.task();
  done.complete();
  co_await std::move(finished);
}

}  // namespace platform
