/*
 * Derives a key from a PIN and uses it to check the PIN against a stored salt and hash, and to
 * seal or open the vault master key. Derivation goes through hashPin on a worker, and its callers
 * await the result before comparing or sealing. Values in the credential store are base64 text,
 * while keys, salts and hashes handed between these functions are mostly raw bytes, so the form
 * matters at each boundary. File work takes another path: a worker writes the output while
 * withFileProgress measures the growing file from outside. The class holds only a reference to the
 * store, so lasting state lives there.
 */
#include "application/core/vault/personal_vault_crypto.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "application/core/common/base64.h"
#include "application/core/errors/app_errors.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/session/session_state.h"
#include "platform/async/timer.h"
#include "platform/async/worker_pool.h"
#include "platform/json/bounded_json.h"

namespace vantrel {

namespace fs = std::filesystem;
using platform::Task;

namespace {

std::string b64(const std::string& bytes) {
  return base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::optional<std::string> unb64(const std::string& text) {
  auto d = base64Decode(text);
  if (!d) return std::nullopt;
  return std::string(d->begin(), d->end());
}

// Malformed text throws, and the message carries only the field name from `what`, so the stored
// value itself does not end up in a log.
std::string requireB64(const std::string& text, const char* what) {
  auto d = unb64(text);
  if (!d) throw std::invalid_argument(std::string("Invalid base64 in ") + what);
  return *d;
}

// A file that cannot be read or does not exist yet counts as 0, so a tick that fires before the
// worker creates its output reports 0.0 instead of failing.
std::int64_t lengthOf(const std::string& path) {
  std::error_code ec;
  const auto n = fs::file_size(path, ec);
  return ec ? 0 : static_cast<std::int64_t>(n);
}

// Runs `work` while a 250 ms timer reports the output's length against the estimate (at most
// 0.99); 1.0 only after success.
template <class T>
Task<T> withFileProgress(std::string outputPath, std::int64_t estimate, VaultProgressFn onProgress, Task<T> work) {
  platform::Timer ticker;
  if (onProgress) {
    ticker = platform::Timer::periodic(PersonalVaultCrypto::kProgressTick, [outputPath, estimate, onProgress] {
      // An exception from the callback is dropped, so a failing progress display does not escape
      // into the timer.
      try {
        // With an estimate of 970, 485 bytes written reports 0.5, and 980 bytes (about 1.01) is
        // held at 0.99. The floor of 1 prevents a division by zero when decrypting an empty file,
        // whose estimate is 0.
        const double f = static_cast<double>(lengthOf(outputPath)) / static_cast<double>(std::max<std::int64_t>(estimate, 1));
        onProgress(std::clamp(f, 0.0, 0.99));
      } catch (...) {
      }
    });
  }
  // A void result cannot be held in a variable, hence two branches. Both cancel the timer before
  // reporting 1.0; otherwise a late tick could pull the progress back to 0.99 or lower.
  if constexpr (std::is_void_v<T>) {
    co_await std::move(work);
    ticker.cancel();
    if (onProgress) onProgress(1.0);
  } else {
    T result = co_await std::move(work);
    ticker.cancel();
    if (onProgress) onProgress(1.0);
    co_return result;
  }
}

}  // namespace

bool isSixDigitPin(const std::string& pin) {
  return pin.size() == 6 && std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string vaultPinDerivedKeySync(const std::string& pin, const std::string& salt) { return vaultPbkdf2(pin, salt); }

Task<std::string> PersonalVaultCrypto::hashPin(std::string pin, std::string salt) {
  auto work = platform::runInWorker([pin, salt] { return vaultPinDerivedKeySync(pin, salt); });
  co_return co_await std::move(work);
}

Task<VaultPinVerifier> PersonalVaultCrypto::newPinVerifier(std::string pin) {
  if (!isSixDigitPin(pin)) throw std::invalid_argument("PIN must be 6 digits");
  VaultPinVerifier v;
  v.salt = vaultRandomBytes(16);
  // The salt is copied while the PIN is moved, because v must still return the salt with the hash.
  v.hash = co_await hashPin(std::move(pin), v.salt);
  co_return v;
}

// Returns the raw bytes but stores base64. If the second write fails on a device that had no
// verifier, only a salt remains, which verifyPin and hasLocalPinVerifier treat as none.
Task<VaultPinVerifier> PersonalVaultCrypto::createPinVerifier(std::string pin) {
  const VaultPinVerifier v = co_await newPinVerifier(std::move(pin));
  co_await store_.write(kVaultPinSaltKey, b64(v.salt));
  co_await store_.write(kVaultPinHashKey, b64(v.hash));
  co_return v;
}

Task<bool> PersonalVaultCrypto::verifyPin(std::string pin) {
  auto salt = co_await store_.read(kVaultPinSaltKey);
  auto hash = co_await store_.read(kVaultPinHashKey);
  if (!salt || !hash) co_return false;
  // A stored value that is not base64 throws std::invalid_argument here; it does not count as a
  // wrong PIN.
  const std::string s = requireB64(*salt, kVaultPinSaltKey), stored = requireB64(*hash, kVaultPinHashKey);
  const std::string computed = co_await hashPin(std::move(pin), s);
  if (computed.size() != stored.size()) co_return false;
  unsigned char diff = 0;
  // Differences are gathered over the whole length with no early exit: bytes 0x41 and 0x43 leave
  // 0x02 in diff, and later equal bytes cannot clear it.
  for (size_t i = 0; i < computed.size(); ++i) diff |= static_cast<unsigned char>(computed[i] ^ stored[i]);
  co_return diff == 0;
}

Task<bool> PersonalVaultCrypto::hasLocalPinVerifier() {
  try {
    auto salt = co_await store_.read(kVaultPinSaltKey);
    auto hash = co_await store_.read(kVaultPinHashKey);
    co_return salt.has_value() && hash.has_value();
  } catch (const std::exception& e) {
    // A store that cannot be read is logged and answered as "no verifier", whereas verifyPin lets
    // the same failure reach its caller.
    g_message("PersonalVaultCrypto.hasLocalPinVerifier failed: %s", e.what());
    co_return false;
  }
}

Task<VaultPinVerifierTexts> PersonalVaultCrypto::exportPinVerifier() {
  auto salt = co_await store_.read(kVaultPinSaltKey);
  auto hash = co_await store_.read(kVaultPinHashKey);
  if (!salt || !hash) throw StateError("PIN verifier missing");
  // The hash comes first, matching the field order of VaultPinVerifierTexts. Both are strings, so
  // a swap would still compile.
  co_return VaultPinVerifierTexts{*hash, *salt};
}

// Texts are stored as given, so they must already be base64 as exportPinVerifier returns them;
// verifyPin decodes them later.
Task<void> PersonalVaultCrypto::importPinVerifier(std::string pinHash, std::string pinSalt) {
  co_await store_.write(kVaultPinSaltKey, std::move(pinSalt));
  co_await store_.write(kVaultPinHashKey, std::move(pinHash));
}

// `masterKey` and `salt` are raw bytes, and unwrapVaultMasterKey needs the same raw salt again.
// Passing its base64 text would derive a different key.
Task<VaultSealed> PersonalVaultCrypto::wrapVaultMasterKey(std::string masterKey, std::string pin, std::string salt) {
  if (masterKey.size() != kVaultKeyBytes) throw std::invalid_argument("Vault master key must be 32 bytes");
  const std::string wrapKey = co_await hashPin(std::move(pin), std::move(salt));
  const std::string nonce = vaultRandomBytes(kVaultNonceBytes);
  co_return VaultSealed{b64(vaultSeal(wrapKey, nonce, masterKey)), b64(nonce)};
}

Task<std::string> PersonalVaultCrypto::unwrapVaultMasterKey(std::string ciphertext, std::string nonce, std::string pin,
                                                            std::string salt) {
  const std::string wrapKey = co_await hashPin(std::move(pin), std::move(salt));
  const std::string n = requireB64(nonce, "wrappedNonce"), ct = requireB64(ciphertext, "wrappedCiphertext");
  const std::string key = vaultOpen(wrapKey, n, ct);
  // Opening proves the wrap is intact, not that it holds a key, so the length is checked before
  // the result is used as one.
  if (key.size() != kVaultKeyBytes) throw StateError("Invalid wrapped vault key");
  co_return key;
}

Task<void> PersonalVaultCrypto::cacheVaultWrap(std::string ciphertext, std::string nonce) {
  co_await store_.write(kVaultWrappedCtKey, std::move(ciphertext));
  co_await store_.write(kVaultWrappedNonceKey, std::move(nonce));
}

Task<std::optional<VaultSealed>> PersonalVaultCrypto::loadCachedVaultWrap() {
  auto ct = co_await store_.read(kVaultWrappedCtKey);
  auto nonce = co_await store_.read(kVaultWrappedNonceKey);
  // Ciphertext and nonce are useful only together, so half a pair reads as nothing cached.
  if (!ct || !nonce) co_return std::nullopt;
  co_return VaultSealed{*ct, *nonce};
}

Task<void> PersonalVaultCrypto::clearCachedVaultWrap() {
  co_await store_.deleteKey(kVaultWrappedCtKey);
  co_await store_.deleteKey(kVaultWrappedNonceKey);
}

// Also drops the cached wrap, while clearCachedVaultWrap alone leaves the PIN verifier in place.
Task<void> PersonalVaultCrypto::clearPinVerifier() {
  co_await store_.deleteKey(kVaultPinSaltKey);
  co_await store_.deleteKey(kVaultPinHashKey);
  co_await clearCachedVaultWrap();
}

// A fresh nonce is drawn per call, so sealing the same map twice gives different texts and the
// nonce must be kept with its ciphertext. dump() throws on strings that are not valid UTF-8.
VaultSealed PersonalVaultCrypto::encryptJson(const nlohmann::ordered_json& map, const std::string& key) {
  const std::string nonce = vaultRandomBytes(kVaultNonceBytes);
  return VaultSealed{b64(vaultSeal(key, nonce, map.dump())), b64(nonce)};
}

nlohmann::json PersonalVaultCrypto::decryptJson(const std::string& ciphertext, const std::string& nonce,
                                                const std::string& key) {
  const std::string plain = vaultOpen(key, requireB64(nonce, "metaNonce"), requireB64(ciphertext, "metaCiphertext"));
  auto j = platform::json::parseOrThrow(plain);
  // Valid JSON such as [1] opens and parses but is refused here, so callers can look up members by
  // name.
  if (!j.is_object()) throw StateError("Vault sealed JSON is not an object");
  return j;
}

Task<std::string> PersonalVaultCrypto::encryptBytesOffMain(std::string plain, std::string key) {
  auto work = platform::runInWorker(
      [plain = std::move(plain), key = std::move(key)] { return vaultEncryptSingleShot(plain, key); });
  co_return co_await std::move(work);
}

Task<Pvl2EncryptResult> PersonalVaultCrypto::encryptFileToPath(std::string outputPath, std::string key,
                                                               VaultProgressFn onProgress, std::string sourcePath) {
  // Allows 64 bytes for what encryption adds: a 1,000-byte source gives an estimate of 1,064. It
  // only scales the progress.
  const std::int64_t estimate = lengthOf(sourcePath) + 64;
  auto work = platform::runInWorker([outputPath, key = std::move(key), sourcePath] {
    return vaultEncryptFileSync(sourcePath, outputPath, key);
  });
  co_return co_await withFileProgress(outputPath, estimate, std::move(onProgress), std::move(work));
}

Task<void> PersonalVaultCrypto::decryptFileToPath(std::optional<std::string> itemNonce, std::string outputPath,
                                                  std::string inputPath, std::string key, VaultProgressFn onProgress) {
  // The output is taken as 97% of the input, so 1,000,000 bytes give 970,000. A wrong guess
  // affects only the progress shown, not the decrypted data.
  const auto estimate = static_cast<std::int64_t>(std::llround(static_cast<double>(lengthOf(inputPath)) * 0.97));
  auto work = platform::runInWorker([itemNonce, outputPath, inputPath, key = std::move(key)] {
    vaultDecryptFileSync(itemNonce, outputPath, inputPath, key);
  });
  co_await withFileProgress(outputPath, estimate, std::move(onProgress), std::move(work));
}

// Returns a reference that PersonalVaultCrypto keeps, so the chosen store must outlive the crypto
// object built from it.
AppSecureStorage& vaultSecureStorage(platform::state::Ref& ref) {
  const auto& env = ref.read(sessionEnvironmentProvider);
  return env && env->storage ? *env->storage : appSecureStorage();
}

const platform::state::Provider<std::shared_ptr<PersonalVaultCrypto>> personalVaultCryptoProvider(
    [](platform::state::Ref& ref) { return std::make_shared<PersonalVaultCrypto>(vaultSecureStorage(ref)); },
    {.name = "personalVaultCrypto"});

}  // namespace vantrel
