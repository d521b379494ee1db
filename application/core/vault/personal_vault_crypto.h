#pragma once
// The vault's PIN verifier and master-key wrap (kept in the secure credential store of this
// device), and the asynchronous forms of the payload and file encryption. PBKDF2 and every file
// or payload operation run on a worker; file operations report progress from a 250 ms timer on
// the main loop that reads the output's length.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "application/core/vault/vault_cipher.h"
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

class AppSecureStorage;

inline constexpr const char* kVaultPinSaltKey = "personal_vault_pin_salt_v1";
inline constexpr const char* kVaultPinHashKey = "personal_vault_pin_hash_v1";
inline constexpr const char* kVaultWrappedCtKey = "personal_vault_wrapped_ct_v1";
inline constexpr const char* kVaultWrappedNonceKey = "personal_vault_wrapped_nonce_v1";

struct VaultPinVerifier {
  std::string hash;  // raw bytes
  std::string salt;
};
struct VaultPinVerifierTexts {
  std::string pinHash;  // standard base64, as stored
  std::string pinSalt;
};
struct VaultSealed {
  std::string ciphertext;  // standard base64 of ciphertext and tag
  std::string nonce;       // standard base64
  bool operator==(const VaultSealed&) const = default;
};

using VaultProgressFn = std::function<void(double)>;

class PersonalVaultCrypto {
 public:
  static constexpr std::chrono::milliseconds kProgressTick{250};

  explicit PersonalVaultCrypto(AppSecureStorage& store) : store_(store) {}

  // "PIN must be 6 digits" (std::invalid_argument) unless exactly six ASCII digits. The new
  // verifier is kept on this device by createPinVerifier only.
  static platform::Task<VaultPinVerifier> newPinVerifier(std::string pin);
  platform::Task<VaultPinVerifier> createPinVerifier(std::string pin);
  static platform::Task<std::string> hashPin(std::string pin, std::string salt);
  // Constant-time comparison; false when nothing (or half a pair) is stored.
  platform::Task<bool> verifyPin(std::string pin);
  platform::Task<bool> hasLocalPinVerifier();
  // StateError "PIN verifier missing" when salt or hash is absent.
  platform::Task<VaultPinVerifierTexts> exportPinVerifier();
  platform::Task<void> importPinVerifier(std::string pinHash, std::string pinSalt);
  static platform::Task<VaultSealed> wrapVaultMasterKey(std::string masterKey, std::string pin, std::string salt);
  // VaultAuthError for a wrong PIN or damaged wrap; StateError "Invalid wrapped vault key".
  static platform::Task<std::string> unwrapVaultMasterKey(std::string ciphertext, std::string nonce, std::string pin,
                                                          std::string salt);
  platform::Task<void> cacheVaultWrap(std::string ciphertext, std::string nonce);
  platform::Task<std::optional<VaultSealed>> loadCachedVaultWrap();
  platform::Task<void> clearCachedVaultWrap();
  platform::Task<void> clearPinVerifier();

  // Sealed JSON of a map (the item metadata).
  static VaultSealed encryptJson(const nlohmann::ordered_json& map, const std::string& key);
  // Fails unless the sealed value is a JSON object.
  static nlohmann::json decryptJson(const std::string& ciphertext, const std::string& nonce, const std::string& key);

  static platform::Task<std::string> encryptBytesOffMain(std::string plain, std::string key);
  static platform::Task<Pvl2EncryptResult> encryptFileToPath(std::string outputPath, std::string key,
                                                             VaultProgressFn onProgress, std::string sourcePath);
  static platform::Task<void> decryptFileToPath(std::optional<std::string> itemNonce, std::string outputPath,
                                                std::string inputPath, std::string key, VaultProgressFn onProgress);

 private:
  AppSecureStorage& store_;
};

// The PIN-derived key, the verifier's hash: PBKDF2-HMAC-SHA256, 200,000 rounds, 32 bytes.
std::string vaultPinDerivedKeySync(const std::string& pin, const std::string& salt);
bool isSixDigitPin(const std::string& pin);

// The container's one vault crypto over the session's credential store.
extern const platform::state::Provider<std::shared_ptr<PersonalVaultCrypto>> personalVaultCryptoProvider;
// The credential store the session uses (the process's own unless a test gave another).
AppSecureStorage& vaultSecureStorage(platform::state::Ref& ref);

}  // namespace vantrel
