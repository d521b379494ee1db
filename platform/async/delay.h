#pragma once
#include <chrono>

#include "platform/async/cancellation.h"
#include "platform/async/task.h"

namespace platform {

// Finishes after `duration` on the process clock; fails with OperationCancelled when the token
// is cancelled first.
Task<void> delay(std::chrono::milliseconds duration, CancellationToken token = {});

// Finishes on the next dispatch of the main context (lets queued work run first).
Task<void> yieldToMain();

}  // namespace platform
