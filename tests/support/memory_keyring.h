#pragma once
// A keyring that is there and unlocked, kept in memory: what an AppSecureStorage over it writes
// stays for as long as the backend object lives. For tests whose subject is not the keyring but
// that need stored secrets to count as stored (the E2E identity is never made without a keyring).
// setLocked(true) makes it answer as a locked keyring does, until setLocked(false).
#include <map>
#include <optional>
#include <string>

#include "application/core/secure_storage/secret_backend.h"

namespace testsupport {

class MemoryKeyring : public vantrel::SecretBackend {
 public:
  void setLocked(bool locked) { locked_ = locked; }
  const std::map<std::string, std::string>& entries() const { return entries_; }

  platform::Task<std::optional<std::string>> lookup(std::string key) override {
    failIfLocked();
    auto it = entries_.find(key);
    co_return it == entries_.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  platform::Task<void> store(std::string key, std::string value) override {
    failIfLocked();
    entries_[key] = std::move(value);
    co_return;
  }
  platform::Task<void> clear(std::string key) override {
    failIfLocked();
    entries_.erase(key);
    co_return;
  }
  platform::Task<std::map<std::string, std::string>> readAll() override {
    failIfLocked();
    co_return entries_;
  }
  platform::Task<Availability> probe() override { co_return locked_ ? Availability::locked : Availability::open; }
  // As a user who types the password into the keyring's prompt.
  platform::Task<bool> unlock() override {
    ++unlockPrompts;
    locked_ = false;
    co_return true;
  }
  int unlockPrompts = 0;

 private:
  void failIfLocked() const {
    if (locked_) throw vantrel::SecretBackendError(vantrel::SecretBackendError::Kind::Locked, "Cannot unlock collection");
  }
  std::map<std::string, std::string> entries_;
  bool locked_ = false;
};

}  // namespace testsupport
