/*
 * Makes a new random id as text; when the random source fails it throws, so no id is made from the
 * zeroed buffer.
 */
#include "application/core/common/local_id.h"

#include <array>
#include <cstdint>
#include <stdexcept>

#include <openssl/rand.h>

#include "application/core/common/base64.h"

namespace vantrel {

std::string newPersonalVaultLocalId() {
  std::array<uint8_t, 16> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) throw std::runtime_error("No secure random bytes");
  return base64UrlEncode(bytes.data(), bytes.size());
}

}  // namespace vantrel
