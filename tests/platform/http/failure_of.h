#pragma once
// The failure a request ends with; a request that succeeds is a test failure.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "platform/async/async.h"
#include "platform/http/client.h"

namespace testsupport {

inline platform::http::RequestFailure failureOf(platform::Task<platform::http::Response> t,
                                                std::chrono::seconds limit) {
  try {
    platform::blockOn(std::move(t), limit);
  } catch (const platform::http::RequestFailure& f) {
    return f;
  }
  ADD_FAILURE() << "the request succeeded";
  return platform::http::RequestFailure({}, std::nullopt, platform::http::FailureKind::unknown, "none");
}

}  // namespace testsupport
