#pragma once
// Byte strings the portability tests build their inputs from.
#include <cstdint>
#include <string>

#include "application/e2e/crypto/e2e_crypto.h"

namespace vantrel::portability_test {

inline e2ecrypto::Bytes fromHex(const std::string& hex) {
  e2ecrypto::Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

inline e2ecrypto::Bytes text(const std::string& s) { return e2ecrypto::Bytes(s.begin(), s.end()); }

}  // namespace vantrel::portability_test
