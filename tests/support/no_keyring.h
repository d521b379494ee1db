#pragma once
// A keyring that is never there: an AppSecureStorage over it keeps this run's values in memory.
#include <map>
#include <optional>
#include <string>

#include "application/core/secure_storage/secret_backend.h"

namespace testsupport {

class NoKeyring : public vantrel::SecretBackend {
 public:
  platform::Task<std::optional<std::string>> lookup(std::string) override { fail(); }
  platform::Task<void> store(std::string, std::string) override { fail(); }
  platform::Task<void> clear(std::string) override { fail(); }
  platform::Task<std::map<std::string, std::string>> readAll() override { fail(); }
  [[noreturn]] static void fail() {
    throw vantrel::SecretBackendError(vantrel::SecretBackendError::Kind::Unavailable, "no Secret Service");
  }
};

}  // namespace testsupport
