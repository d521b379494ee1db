/*
 * Keeps one code alive in a loop: regenerate() stops the ticker and spawns make(), which stores a
 * new PIN and sealed blob and starts a one-second ticker, whose tick() calls regenerate() again at
 * zero.
 */
#include "application/screens/e2e/transfer_code_cycle.h"

#include <cstdio>

#include "application/e2e/portability/key_transfer.h"

namespace vantrel {

void TransferCodeCycle::regenerate() {
  timer_.cancel();
  busy_ = true;
  if (hooks_.changed) hooks_.changed();
  tasks_.spawn(make());
}

platform::Task<void> TransferCodeCycle::make() {
  const bool hadCode = static_cast<bool>(blob_);
  try {
    const std::string pin = KeyTransfer::drawPin();
    auto ex = hooks_.exportSeed();
    e2ecrypto::Bytes seed = co_await std::move(ex);
    auto s = KeyTransfer::seal(std::move(seed), pin);
    auto sealed = co_await std::move(s);
    // The members are set only once both awaits are done, so a failed export or seal cannot leave
    // a new PIN beside an old blob.
    pin_ = pin;
    blob_ = std::make_shared<const std::vector<uint8_t>>(std::move(sealed));
    secondsLeft_ = kLifeSeconds;
    busy_ = false;
    if (hooks_.changed) hooks_.changed();
    if (hadCode && hooks_.renewed) hooks_.renewed();
    timer_ = platform::Timer::periodic(std::chrono::seconds(1), [this] { tick(); });
  } catch (const std::exception&) {
    busy_ = false;
    if (hooks_.changed) hooks_.changed();
    if (hooks_.failed) hooks_.failed();
  }
}

void TransferCodeCycle::tick() {
  --secondsLeft_;
  if (hooks_.changed) hooks_.changed();
  if (secondsLeft_ < 1) regenerate();
}

std::string TransferCodeCycle::countdownSuffix() const {
  char buf[16];
  std::snprintf(buf, sizeof buf, " 0:%02d", secondsLeft_);
  return buf;
}

}  // namespace vantrel
