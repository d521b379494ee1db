/*
 * Starts and awaits the action inside one try block, so a throw while the task is created and a
 * throw while it runs both come back as the returned pointer.
 */
#include "application/core/errors/capture_failure.h"

namespace vantrel {

platform::Task<std::exception_ptr> captureFailure(std::function<platform::Task<void>()> action) {
  try {
    auto t = action();
    co_await std::move(t);
  } catch (...) {
    co_return std::current_exception();
  }
  co_return nullptr;
}

}  // namespace vantrel
