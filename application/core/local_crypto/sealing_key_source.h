#pragma once
// Where the local sealing key lives. Production uses the secure credential store; tests inject
// a memory store, including one that behaves like a locked keyring.
#include <memory>
#include <optional>
#include <string>

#include "platform/async/task.h"

namespace vantrel {

class SealingKeySource {
 public:
  virtual ~SealingKeySource() = default;
  virtual platform::Task<std::optional<std::string>> read(const std::string& key) = 0;
  virtual platform::Task<void> write(const std::string& key, const std::string& value) = 0;
  // True when the key's value lives in memory only for this run (a locked keyring, a write the
  // keyring refused, a read that failed): what this run holds says nothing about the stored key.
  virtual bool isMemoryOnly(const std::string& key) const = 0;
};

class AppSecureStorage;

// The key source over a secure credential store (by default the process's one).
std::shared_ptr<SealingKeySource> makeSecureStorageKeySource(AppSecureStorage* storage = nullptr);

}  // namespace vantrel
