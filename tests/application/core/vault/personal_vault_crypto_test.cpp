// The PIN verifier and master-key wrap in the real keyring, and the file operations' progress.
#include "application/core/vault/personal_vault_crypto.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "application/core/common/base64.h"
#include "application/core/errors/app_errors.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/secure_storage/secret_backend.h"
#include "platform/async/async.h"
#include "platform/async/clock.h"
#include "support/test_keyring.h"
#include "support/test_env.h"
#include "tests/platform/socketio/pump.h"

namespace fs = std::filesystem;
using namespace vantrel;
using namespace std::chrono_literals;

namespace {

// Exercises the vault's cryptography from PIN to file. The keyring tests run PersonalVaultCrypto
// on AppSecureStorage over the libsecret backend, then look at the stored values through a second
// instance or clear them again. The JSON and file tests need no keyring and call static functions
// with random keys. This helper turns raw bytes into the base64 text in which hashes, salts,
// nonces and ciphertexts are passed around.
std::string b64(const std::string& s) { return base64Encode(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

class VaultCryptoKeyringTest : public testsupport::KeyringFixture {
 protected:
  void SetUp() override {
    KeyringFixture::SetUp();
    // The base set-up may skip or fail, for instance without a usable keyring. crypto_ then stays
    // null, which TearDown checks before clearing.
    if (IsSkipped() || HasFatalFailure()) return;
    store_ = std::make_unique<AppSecureStorage>(makeLibsecretBackend(schema_));
    crypto_ = std::make_unique<PersonalVaultCrypto>(*store_);
  }
  void TearDown() override {
    if (crypto_) run(crypto_->clearPinVerifier());
  }
  template <class T>
  T run(platform::Task<T> t) {
    return platform::blockOn(std::move(t), std::chrono::seconds(60));
  }
  // Members are destroyed in reverse order, so crypto_ goes before the store it was built on. Keep
  // this order.
  std::unique_ptr<AppSecureStorage> store_;
  std::unique_ptr<PersonalVaultCrypto> crypto_;
};

TEST_F(VaultCryptoKeyringTest, VerifierIsMadeOnlyFromSixAsciiDigits) {
  // The full-width digits look like six but take 18 bytes in UTF-8, and "12345\n" has six bytes of
  // which the last is no digit. Counting bytes or characters alone would let one of them through.
  for (const std::string pin : {"12345", "1234567", "12a456", "１２３４５６", "12345\n", ""}) {
    try {
      run(crypto_->createPinVerifier(pin));
      ADD_FAILURE() << pin;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "PIN must be 6 digits");
    }
    EXPECT_FALSE(run(crypto_->hasLocalPinVerifier())) << pin;
  }
  EXPECT_FALSE(run(crypto_->verifyPin("123456")));  // nothing stored: false, no error
  const auto v = run(crypto_->createPinVerifier("024680"));
  EXPECT_EQ(v.salt.size(), 16u);
  // Hashing the same PIN with the same salt must give the same bytes, since a later check depends
  // on it. The leading zero shows that the PIN is handled as text, not as a number.
  EXPECT_EQ(v.hash, run(PersonalVaultCrypto::hashPin("024680", v.salt)));
  // The keyring holds it for a later instance, in the documented forms.
  AppSecureStorage later(makeLibsecretBackend(schema_));
  PersonalVaultCrypto again(later);
  EXPECT_TRUE(run(again.hasLocalPinVerifier()));
  EXPECT_TRUE(run(again.verifyPin("024680")));
  EXPECT_FALSE(run(again.verifyPin("024681")));
  // Unlike createPinVerifier, which throws on a malformed PIN, checking one just answers false.
  EXPECT_FALSE(run(again.verifyPin("not a pin")));
  const auto texts = run(again.exportPinVerifier());
  EXPECT_EQ(texts.pinHash, b64(v.hash));
  EXPECT_EQ(texts.pinSalt, b64(v.salt));
  EXPECT_EQ(run(later.read(kVaultPinSaltKey)), b64(v.salt));

  // A stored hash of another length never matches; half a pair is no verifier.
  run(again.importPinVerifier(b64(std::string(16, 'x')), texts.pinSalt));
  EXPECT_FALSE(run(again.verifyPin("024680")));
  run(later.deleteKey(kVaultPinHashKey));
  EXPECT_FALSE(run(again.hasLocalPinVerifier()));
  try {
    run(again.exportPinVerifier());
    ADD_FAILURE();
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), "PIN verifier missing");
  }
}

TEST_F(VaultCryptoKeyringTest, WrapOpensOnlyWithTheSamePinAndSalt) {
  const std::string key = vaultRandomBytes(32), salt = vaultRandomBytes(16);
  const auto a = run(PersonalVaultCrypto::wrapVaultMasterKey(key, "111111", salt));
  const auto b = run(PersonalVaultCrypto::wrapVaultMasterKey(key, "111111", salt));
  // The same key, PIN and salt still give two different wraps, as the nonce is new for each call.
  EXPECT_NE(a, b);
  // 32 bytes of key plus a 16-byte authentication tag make 48.
  EXPECT_EQ(base64Decode(a.ciphertext)->size(), 48u);
  EXPECT_EQ(base64Decode(a.nonce)->size(), 12u);
  EXPECT_EQ(run(PersonalVaultCrypto::unwrapVaultMasterKey(a.ciphertext, a.nonce, "111111", salt)), key);
  EXPECT_THROW(run(PersonalVaultCrypto::unwrapVaultMasterKey(a.ciphertext, a.nonce, "111112", salt)), VaultAuthError);
  EXPECT_THROW(run(PersonalVaultCrypto::unwrapVaultMasterKey(a.ciphertext, a.nonce, "111111", vaultRandomBytes(16))),
               VaultAuthError);
  // substr(1) leaves 31 bytes, and a key of that length is refused before anything is wrapped.
  EXPECT_THROW(run(PersonalVaultCrypto::wrapVaultMasterKey(key.substr(1), "111111", salt)), std::invalid_argument);
  // A wrap of 31 bytes is refused after it opened.
  const std::string wrapKey = run(PersonalVaultCrypto::hashPin("111111", salt));
  const std::string nonce = vaultRandomBytes(12);
  try {
    run(PersonalVaultCrypto::unwrapVaultMasterKey(b64(vaultSeal(wrapKey, nonce, key.substr(1))), b64(nonce), "111111",
                                                  salt));
    ADD_FAILURE();
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), "Invalid wrapped vault key");
  }

  run(crypto_->createPinVerifier("111111"));
  run(crypto_->cacheVaultWrap(a.ciphertext, a.nonce));
  EXPECT_EQ(run(crypto_->loadCachedVaultWrap()), a);
  // Clearing the verifier takes the cached wrap with it, so neither half of the local unlock data
  // stays behind.
  run(crypto_->clearPinVerifier());
  EXPECT_FALSE(run(crypto_->hasLocalPinVerifier()));
  EXPECT_FALSE(run(crypto_->loadCachedVaultWrap()).has_value());
}

TEST(VaultSealedJson, ObjectsOnly) {
  const std::string key = vaultRandomBytes(32);
  const auto sealed = PersonalVaultCrypto::encryptJson({{"name", "a"}, {"keepOffline", false}}, key);
  EXPECT_EQ(PersonalVaultCrypto::decryptJson(sealed.ciphertext, sealed.nonce, key),
            (nlohmann::json{{"name", "a"}, {"keepOffline", false}}));
  const std::string nonce = vaultRandomBytes(12);
  // The array is sealed with the right key, so it decrypts properly and is refused for not being
  // an object.
  EXPECT_ANY_THROW(PersonalVaultCrypto::decryptJson(b64(vaultSeal(key, nonce, "[1,2]")), b64(nonce), key));
  EXPECT_THROW(PersonalVaultCrypto::decryptJson(sealed.ciphertext, sealed.nonce, vaultRandomBytes(32)), VaultAuthError);
}

// A 12 MiB file: progress at 250 ms ticks, never above 0.99 before the end, then 1.0 once.
TEST(VaultFileProgress, TicksThenOneFinalReport) {
  testsupport::TempDir dir;
  const fs::path src = dir.path() / "src", enc = dir.path() / "enc", out = dir.path() / "out";
  testsupport::writeFile(src, std::string(12 * 1024 * 1024, 'v'));
  const std::string key = vaultRandomBytes(32);
  platform::ScopedFakeClock clock;
  std::optional<std::string> nonce;
  // The first pass encrypts src to enc and keeps the nonce; the second needs both to write out.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<double> seen;
    bool done = false;
    // The coroutine uses its captures through this lambda object, so it has to stay a named
    // variable that lives until the work is done.
    auto work = [&]() -> platform::Task<void> {
      if (pass == 0) {
        auto r = co_await PersonalVaultCrypto::encryptFileToPath(enc.string(), key,
                                                                 [&](double f) { seen.push_back(f); }, src.string());
        nonce = r.blobNonce;
      } else {
        co_await PersonalVaultCrypto::decryptFileToPath(nonce, out.string(), enc.string(), key,
                                                        [&](double f) { seen.push_back(f); });
      }
      done = true;
    };
    auto task = work();
    task.detach();
    int ticks = 0;
    // Each round moves the fake clock by one tick, then pumps until a new report arrives or the
    // work ends. The clock thus can't run ahead of the reports, and the limit on ticks ends a loop
    // that never finishes.
    while (!done) {
      const size_t before = seen.size();
      clock.advance(PersonalVaultCrypto::kProgressTick);
      ++ticks;
      ASSERT_TRUE(testsupport::pumpUntil([&] { return done || seen.size() > before; }));
      ASSERT_LT(ticks, 100000);
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 1.0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1.0), 1);
    // The last entry, the final 1.0, is left out. Writing i + 1 < size rather than subtracting
    // keeps the unsigned count from wrapping.
    for (size_t i = 0; i + 1 < seen.size(); ++i) {
      EXPECT_LE(seen[i], 0.99);
      if (i) { EXPECT_LE(seen[i - 1], seen[i]); }
    }
  }
  EXPECT_EQ(testsupport::readFile(out), std::string(12 * 1024 * 1024, 'v'));
}

}  // namespace
