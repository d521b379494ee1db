#pragma once
// The showing side's code: a fresh six-digit PIN and the identity seed sealed with it, renewed
// after 60 one-second ticks. Shared by the device-link screen and the show-code dialog; the owner
// redraws on every change. A failed code keeps the previous one and leaves no countdown running.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/e2e/crypto/e2e_crypto.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"

namespace vantrel {

class TransferCodeCycle {
 public:
  static constexpr int kLifeSeconds = 60;
  using Blob = std::shared_ptr<const std::vector<uint8_t>>;

  struct Hooks {
    std::function<platform::Task<e2ecrypto::Bytes>()> exportSeed;
    std::function<void()> changed;                  // redraw
    std::function<void()> failed;                   // the error toast
    std::function<void()> renewed;                  // a new code replaced an older one
  };

  explicit TransferCodeCycle(Hooks hooks) : hooks_(std::move(hooks)) {}
  void regenerate();

  bool busy() const { return busy_; }
  int secondsLeft() const { return secondsLeft_; }
  const std::optional<std::string>& pin() const { return pin_; }
  const Blob& blob() const { return blob_; }
  bool counting() const { return timer_.isActive(); }
  // "Code expires in 0:60" style label text after the prefix.
  std::string countdownSuffix() const;

 private:
  platform::Task<void> make();
  void tick();

  Hooks hooks_;
  bool busy_ = false;
  int secondsLeft_ = kLifeSeconds;
  std::optional<std::string> pin_;
  Blob blob_;
  platform::Timer timer_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
