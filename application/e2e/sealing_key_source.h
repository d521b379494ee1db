#pragma once
// Where the local sealing key lives. Production uses the secure credential store; tests inject
// a memory store, including one that behaves like a locked keyring.
#include <optional>
#include <string>

#include "platform/async/task.h"

namespace vantrel {

class SealingKeySource {
 public:
  virtual ~SealingKeySource() = default;
  virtual platform::Task<std::optional<std::string>> read(const std::string& key) = 0;
  virtual platform::Task<void> write(const std::string& key, const std::string& value) = 0;
  // True when written values only live in memory for this run (the keyring is locked).
  virtual bool isMemoryOnly() const = 0;
};

}  // namespace vantrel
