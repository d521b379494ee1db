#pragma once
// The retry wrapper of every upload request, and the one cancellation error of the pipeline:
// code that notices a cancellation outside a request fails with the HTTP client's cancellation
// error for "/upload-cancelled", so every layer treats both alike.
#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>

#include "application/core/errors/api_error_message.h"
#include "platform/async/cancellation.h"
#include "platform/async/delay.h"
#include "platform/async/task.h"

namespace vantrel {

inline constexpr int kUploadRequestAttempts = 4;

// Waits before attempt n + 1 after attempt n failed: min(500 × 2^n, 8000) ms.
inline std::chrono::milliseconds uploadRetryDelay(int attempt) {
  return std::chrono::milliseconds(std::min<long long>(500LL << std::min(attempt, 10), 8000));
}

[[noreturn]] void throwUploadCancelled(const std::string& path = "/upload-cancelled");
void checkUploadCancelled(const platform::CancellationToken& token);
// The HTTP client's cancellation, or the platform's own.
bool isUploadCancellation(const std::exception_ptr& error);

// Runs `request` up to four times while it fails with a transient upload error (0.5 s, 1 s, 2 s
// apart); any other failure, or the fourth, is passed on.
template <class T>
platform::Task<T> withUploadRetries(std::function<platform::Task<T>()> request) {
  for (int attempt = 0;; ++attempt) {
    std::exception_ptr failure;
    try {
      auto t = request();
      co_return co_await std::move(t);
    } catch (...) {
      failure = std::current_exception();
    }
    if (attempt >= kUploadRequestAttempts - 1 || !isTransientUploadError(failure)) std::rethrow_exception(failure);
    co_await platform::delay(uploadRetryDelay(attempt));
  }
}

}  // namespace vantrel
