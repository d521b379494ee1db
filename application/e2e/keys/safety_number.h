#pragma once
// The 60-digit safety number of two identity public keys: 12 groups of 5 digits.
#include <string>

#include "application/e2e/crypto/e2e_crypto.h"
#include "platform/async/task.h"

namespace vantrel::E2eSafetyNumber {

// The same whichever key comes first.
std::string computeNow(const e2ecrypto::Bytes& first, const e2ecrypto::Bytes& second, const std::string& context);
// The digest on a worker.
platform::Task<std::string> compute(e2ecrypto::Bytes first, e2ecrypto::Bytes second, std::string context);
// The context both people of a direct chat share: the two user ids in sorted order.
std::string contextFor(const std::string& userA, const std::string& userB);

}  // namespace vantrel::E2eSafetyNumber
