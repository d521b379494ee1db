#pragma once
// A secret store held in memory, open at once: the benches measure the app's own work, not the
// keyring's.
#include <map>
#include <optional>
#include <string>

#include "application/core/secure_storage/secret_backend.h"
#include "platform/async/task.h"

namespace benchlib {

class MemorySecretBackend : public vantrel::SecretBackend {
 public:
  platform::Task<std::optional<std::string>> lookup(std::string key) override {
    auto it = entries_.find(key);
    co_return it == entries_.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  platform::Task<void> store(std::string key, std::string value) override {
    entries_[key] = std::move(value);
    co_return;
  }
  platform::Task<void> clear(std::string key) override {
    entries_.erase(key);
    co_return;
  }
  platform::Task<std::map<std::string, std::string>> readAll() override { co_return entries_; }
  platform::Task<Availability> probe() override { co_return Availability::open; }
  platform::Task<bool> unlock() override { co_return true; }

 private:
  std::map<std::string, std::string> entries_;
};

}  // namespace benchlib
