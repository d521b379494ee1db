#pragma once
// Runs an action to its end and gives its failure instead of raising it (none on success), so a
// screen's busy wrapper can always clear its busy state afterwards.
#include <exception>
#include <functional>

#include "platform/async/task.h"

namespace vantrel {

platform::Task<std::exception_ptr> captureFailure(std::function<platform::Task<void>()> action);

}  // namespace vantrel
