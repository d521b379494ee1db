#pragma once
// How long a test waits for a condition before it fails. A limit, not a pause: a wait ends as soon
// as its condition holds, so a wide limit costs time only when the test fails anyway. It holds on a
// machine whose every core is busy with other tests, under the sanitizers.
#include <chrono>

namespace testsupport {

inline constexpr std::chrono::milliseconds kWaitLimit{30000};
inline constexpr int kWaitLimitMs = static_cast<int>(kWaitLimit.count());

}  // namespace testsupport
