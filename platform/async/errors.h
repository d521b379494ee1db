#pragma once
#include <chrono>
#include <stdexcept>
#include <string>

namespace platform {

// Thrown into an awaiter whose operation was cancelled through a CancellationToken.
class OperationCancelled : public std::runtime_error {
 public:
  OperationCancelled() : std::runtime_error("Operation cancelled") {}
  explicit OperationCancelled(const std::string& what) : std::runtime_error(what) {}
};

// Thrown by withTimeout() when the wrapped task did not finish in time.
class TimeoutError : public std::runtime_error {
 public:
  TimeoutError(const std::string& what, std::chrono::milliseconds limit)
      : std::runtime_error(what + " timed out after " + std::to_string(limit.count()) + " ms"),
        limit_(limit) {}
  std::chrono::milliseconds limit() const { return limit_; }

 private:
  std::chrono::milliseconds limit_;
};

// Thrown into the awaiter of a Completer that was destroyed without a result, so a forgotten
// completer fails its awaiter instead of leaving it suspended forever.
class BrokenPromise : public std::logic_error {
 public:
  BrokenPromise() : std::logic_error("Completer destroyed without a result") {}
};

// Thrown by Stream::next() when the stream closes before the next event.
class StreamClosed : public std::runtime_error {
 public:
  StreamClosed() : std::runtime_error("Stream closed") {}
};

// The result of a guarded coroutine whose owner went away before it could resume (see
// guarded()). Never reported as an uncaught error. Final: a task tells it by its exact type.
class OwnerGone final : public std::runtime_error {
 public:
  OwnerGone() : std::runtime_error("Owner gone") {}
};

}  // namespace platform
