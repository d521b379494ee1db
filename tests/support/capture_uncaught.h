#pragma once
// Collects what escapes to the uncaught-error handler while it lives, then puts the previous
// handler back (also when an assertion ends the test early).
#include <exception>
#include <string>
#include <vector>

#include "platform/async/async.h"

namespace testsupport {

struct CaptureUncaught {
  std::vector<std::string> errors;
  platform::AsyncErrorHandler previous;
  CaptureUncaught() {
    previous = platform::setUncaughtAsyncErrorHandler(
        [this](std::exception_ptr e) { errors.push_back(platform::describeException(e)); });
  }
  ~CaptureUncaught() { platform::setUncaughtAsyncErrorHandler(previous); }
  CaptureUncaught(const CaptureUncaught&) = delete;
  CaptureUncaught& operator=(const CaptureUncaught&) = delete;
};

}  // namespace testsupport
