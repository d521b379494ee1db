#pragma once
// The local sealing key kept in memory, and the process's sealer made from it for one scope:
// the sealed files (journal attachments, media views) are written as on a device. `provisional`
// behaves like a locked keyring: the key lives for the run only.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "application/core/local_crypto/chat_local_crypto.h"
#include "application/core/local_crypto/sealing_key_source.h"
#include "platform/async/async.h"

namespace testsupport {

class MemorySealingKeys : public vantrel::SealingKeySource {
 public:
  platform::Task<std::optional<std::string>> read(const std::string& key) override {
    auto it = values.find(key);
    co_return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  platform::Task<void> write(const std::string& key, const std::string& value) override {
    values[key] = value;
    co_return;
  }
  bool isMemoryOnly(const std::string&) const override { return provisional; }
  std::map<std::string, std::string> values;
  bool provisional = false;
};

// The process's sealer over `keys` (loaded again, so a changed key or mode takes effect) until
// the scope ends.
class ScopedProcessSealer {
 public:
  explicit ScopedProcessSealer(std::shared_ptr<MemorySealingKeys> keys = std::make_shared<MemorySealingKeys>())
      : keys_(std::move(keys)) {
    reload();
  }
  ~ScopedProcessSealer() {
    vantrel::ChatLocalCrypto::resetProcessInstanceForTesting();
    vantrel::ChatLocalCrypto::setProcessKeySource(nullptr);
  }
  ScopedProcessSealer(const ScopedProcessSealer&) = delete;
  ScopedProcessSealer& operator=(const ScopedProcessSealer&) = delete;
  std::shared_ptr<vantrel::ChatLocalCrypto> reload() {
    vantrel::ChatLocalCrypto::resetProcessInstanceForTesting();
    vantrel::ChatLocalCrypto::setProcessKeySource(keys_);
    return platform::blockOn(vantrel::ChatLocalCrypto::ensureReady());
  }
  MemorySealingKeys& keys() { return *keys_; }

 private:
  std::shared_ptr<MemorySealingKeys> keys_;
};

}  // namespace testsupport
