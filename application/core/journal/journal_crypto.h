#pragma once
// The journal's content key and the sealing of every journal value that leaves the device.
// The key is derived from the account identity's seed, so every device of the account derives
// the same one; a device may still hold another (an older one, or one taken from the server),
// kept in the secure store under journal_vault_key_v1.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "application/core/journal/journal_cipher.h"
#include <vector>

#include "platform/async/completer.h"
#include "platform/async/task.h"

namespace vantrel {

class AppSecureStorage;

struct JournalSealed {
  std::string ciphertext;  // base64 of ciphertext then tag
  std::string nonce;       // base64 of the 12 nonce bytes
};

class JournalCrypto {
 public:
  static constexpr const char* kKeyName = "journal_vault_key_v1";
  // The identity's 32-byte private seed (made first when the device has no identity).
  using SeedSource = std::function<platform::Task<JournalBytes>()>;

  JournalCrypto(AppSecureStorage& store, SeedSource seed);

  // Loads (or, on first use, derives and stores) the content key; concurrent callers share one load.
  platform::Task<JournalBytes> ensureVaultKey();
  platform::Task<JournalBytes> deriveVaultKeyFromIdentity();
  platform::Task<JournalBytes> deriveWrapKey();
  platform::Task<JournalSealed> wrapVaultKeyForServer();
  // JournalAuthFailure when the wrap key does not open it; StateError "Invalid wrapped vault key"
  // when it opens to other than 32 bytes.
  platform::Task<JournalBytes> unwrapVaultKeyBytes(std::string wrappedCiphertext, std::string wrappedNonce);
  platform::Task<void> importVaultKey(JournalBytes key, bool isIdentityDerived);
  platform::Task<void> adoptIdentityDerivedKey();

  platform::Task<nlohmann::json> decryptJson(std::string ciphertext, std::string nonce);
  // The key must be loaded (ensureVaultKey) before these synchronous forms are used.
  JournalSealed encryptJsonNow(const nlohmann::json& object) const;
  nlohmann::json decryptJsonNow(const std::string& ciphertext, const std::string& nonce) const;
  // The opened text as it is: JournalAuthFailure when the key does not open it, and
  // std::invalid_argument when the ciphertext or the nonce is not base64.
  std::string openTextNow(const std::string& ciphertext, const std::string& nonce) const;
  static nlohmann::json decryptJsonWithKey(const JournalBytes& key, const std::string& ciphertext, const std::string& nonce);
  static bool canDecryptSample(const JournalBytes& key, const std::string& ciphertext, const std::string& nonce);
  static JournalSealed sealJsonWithKey(const JournalBytes& key, const nlohmann::json& object);

  // Sealed-file form; on a worker.
  platform::Task<JournalBytes> encryptBytes(JournalBytes plain);
  platform::Task<JournalBytes> decryptBytes(JournalBytes sealed);
  platform::Task<void> encryptFile(std::string source, std::string dest);
  platform::Task<void> decryptBytesToFile(JournalBytes sealed, std::string dest);

  // The identity changed (a seed imported from another device): forgets the key, the pending
  // load and the reseal mark, and deletes the stored key.
  void onIdentityChanged();
  // The stored key's text as it is (none when nothing is stored).
  platform::Task<std::optional<std::string>> storedKeyText();

  bool resealPending() const { return resealPending_; }
  void setResealPending(bool v) { resealPending_ = v; }

 private:
  platform::Task<JournalBytes> load();
  const JournalBytes& cachedOrThrow() const;

  AppSecureStorage& store_;
  SeedSource seed_;
  std::optional<JournalBytes> cached_;
  // The load in flight and the callers that wait for it; an identity change forgets it, so the
  // next caller loads under the new identity.
  struct PendingLoad {
    std::vector<platform::Completer<JournalBytes>> waiters;
  };
  std::shared_ptr<PendingLoad> pending_;
  uint64_t generation_ = 0;
  bool resealPending_ = false;
};

// The fixed derivation labels (31 and 23 ASCII bytes); never to change once data exists.
inline constexpr const char* kJournalContentLabel = "vantrel-journal-content-key-v01";
inline constexpr const char* kJournalWrapLabel = "vantrel-journal-wrap-v1";

}  // namespace vantrel
