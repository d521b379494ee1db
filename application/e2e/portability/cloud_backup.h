#pragma once
// The cloud key backup: the identity seed in a small JSON snapshot ({"v":2,"identitySeed":...}),
// sealed with the recovery phrase into 0x02 || salt || nonce || ciphertext || tag and kept by the
// server at /api/e2e/backup, one per account. The server never sees the phrase.
#include <optional>
#include <string>

#include "application/e2e/crypto/e2e_crypto.h"
#include "application/models/common/json_time.h"
#include "platform/async/task.h"
#include "platform/state/provider_container.h"

namespace vantrel {

class E2eAccountService;

class E2eCloudBackup {
 public:
  static constexpr uint8_t kVersion = 0x02;

  static e2ecrypto::Bytes packSnapshot(const e2ecrypto::Bytes& seed);
  // keyportability::BlobFormatError "Unsupported E2E backup version" for a `v` other than 1 or 2
  // (a `v` of another type, or a seed that is not text, is nlohmann::json::type_error).
  static e2ecrypto::Bytes unpackSnapshot(const e2ecrypto::Bytes& snapshot);
  // The passphrase is trimmed of surrounding white space before the key derivation (on a worker).
  static platform::Task<e2ecrypto::Bytes> seal(e2ecrypto::Bytes snapshot, std::string passphrase);
  // "Unsupported E2E backup blob version" (empty or another first byte) before "E2E backup blob
  // is truncated" (45 bytes or fewer); a wrong passphrase is e2ecrypto::AuthenticationFailed.
  static platform::Task<e2ecrypto::Bytes> open(e2ecrypto::Bytes blob, std::string passphrase);
  static e2ecrypto::Bytes sealNow(const e2ecrypto::Bytes& snapshot, const std::string& passphrase);
  static e2ecrypto::Bytes openNow(const e2ecrypto::Bytes& blob, const std::string& passphrase);
};

class E2eBackupService {
 public:
  static constexpr const char* kPath = "/api/e2e/backup";

  explicit E2eBackupService(platform::state::ProviderContainer& container) : container_(container) {}

  // Seals the account identity (never a fresh one: see E2eAccountService::exportIdentitySeed)
  // and replaces the server's backup.
  platform::Task<void> uploadBackup(std::string passphrase) { return uploadIn(container_, std::move(passphrase)); }
  // StateError "No cloud backup found" without one; then opens, unpacks and imports the seed.
  platform::Task<void> restoreBackup(std::string passphrase) { return restoreIn(container_, std::move(passphrase)); }
  // None on any failure.
  platform::Task<std::optional<Timestamp>> lastBackupAt() { return lastBackupAtIn(container_); }

 private:
  // The work takes the container itself, so a service made for one call may go at once.
  static platform::Task<void> uploadIn(platform::state::ProviderContainer& c, std::string passphrase);
  static platform::Task<void> restoreIn(platform::state::ProviderContainer& c, std::string passphrase);
  static platform::Task<std::optional<Timestamp>> lastBackupAtIn(platform::state::ProviderContainer& c);

  platform::state::ProviderContainer& container_;
};

}  // namespace vantrel
