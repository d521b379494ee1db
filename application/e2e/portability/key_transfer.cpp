#include "application/e2e/portability/key_transfer.h"

#include <stdexcept>

#include "application/e2e/portability/sealed_key_blob.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

using e2ecrypto::Bytes;

Bytes KeyTransfer::sealNow(const Bytes& seed, const std::string& pin) {
  if (seed.size() != 32) throw std::invalid_argument("Identity seed must be 32 bytes");
  return keyportability::sealKeyBlob(kVersion, pin, seed);
}

Bytes KeyTransfer::openNow(const Bytes& blob, const std::string& pin) {
  if (blob.empty() || blob[0] != kVersion) throw keyportability::BlobFormatError("Unsupported transfer code version");
  if (blob.size() < kBlobBytes) throw keyportability::BlobFormatError("Transfer code is truncated");
  return keyportability::openKeyBlob(pin, blob);
}

platform::Task<Bytes> KeyTransfer::seal(Bytes seed, std::string pin) {
  if (seed.size() != 32) throw std::invalid_argument("Identity seed must be 32 bytes");
  // Named steps: a temporary task inside the co_await expression is destroyed twice by GCC 12.
  auto job = [seed = std::move(seed), pin = std::move(pin)] {
    e2ecrypto::ThreadStateGuard guard;
    return sealNow(seed, pin);
  };
  auto t = platform::runInWorker(std::move(job));
  co_return co_await std::move(t);
}

platform::Task<Bytes> KeyTransfer::open(Bytes blob, std::string pin) {
  // Named steps: a temporary task inside the co_await expression is destroyed twice by GCC 12.
  auto job = [blob = std::move(blob), pin = std::move(pin)] {
    e2ecrypto::ThreadStateGuard guard;
    return openNow(blob, pin);
  };
  auto t = platform::runInWorker(std::move(job));
  co_return co_await std::move(t);
}

std::string KeyTransfer::drawPin() {
  std::string pin;
  while (pin.size() < 6) {
    // 250 = 25 x 10: bytes at or above it are drawn again, so every digit is equally likely.
    for (uint8_t b : e2ecrypto::randomBytes(8)) {
      if (b < 250 && pin.size() < 6) pin.push_back(static_cast<char>('0' + b % 10));
    }
  }
  return pin;
}

}  // namespace vantrel
