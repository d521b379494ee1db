#pragma once
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/keyring_prefetch.h"
#include "platform/async/task.h"

namespace vantrel {

// What the secure store needs of a platform keyring. Failures are SecretBackendError.
class SecretBackend {
 public:
  virtual ~SecretBackend() = default;
  virtual platform::Task<std::optional<std::string>> lookup(std::string key) = 0;
  virtual platform::Task<void> store(std::string key, std::string value) = 0;
  virtual platform::Task<void> clear(std::string key) = 0;
  virtual platform::Task<std::map<std::string, std::string>> readAll() = 0;

  enum class Availability { open, locked, unknown };
  // Whether the keyring answers now, asked without any prompt (polled while it is locked).
  // Failures count as not open. A backend that cannot tell says unknown.
  virtual platform::Task<Availability> probe() { co_return Availability::unknown; }
  // Asks the keyring to unlock with its own prompt; true once it is unlocked. A backend
  // without a prompt gives false.
  virtual platform::Task<bool> unlock() { co_return false; }
};

// A keyring failure. The message is the platform's text and never carries a stored value.
class SecretBackendError : public std::runtime_error {
 public:
  enum class Kind {
    Locked,       // the keyring exists but is locked (or the unlock prompt was refused)
    Unavailable,  // no Secret Service, no session bus, no default collection
    Other,
  };
  SecretBackendError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// The desktop keyring over libsecret (Secret Service, default collection). Entries carry the
// schema name and one attribute, "key", holding the plain key text. All calls are asynchronous.
// With `prefetch` (the runner's early lookup, not owned) the calls run on its thread after it has
// ended, and the first read of each entry it looked up takes its answer.
std::unique_ptr<SecretBackend> makeLibsecretBackend(std::string schemaName = engine::kCredentialsSchema,
                                                    engine::KeyringPrefetch* prefetch = nullptr);

// The early lookup the process's store (appSecureStorage()) uses once it is made; set by the
// library's entry before anything reads the keyring.
void setStartupKeyringPrefetch(engine::KeyringPrefetch* prefetch);

}  // namespace vantrel
