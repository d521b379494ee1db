/*
 * Runs DeviceKeyStore over an AppSecureStorage backed by an in-memory keyring, and looks at the
 * raw entries beside the store's own answers. The private identity entry is the one that decides:
 * the public entry is rewritten from it when the two disagree. Session keys and partner identities
 * are bound to the identity, so importing another one or reconciling a mismatch drops stored
 * sessions, while a plain ensureIdentityKeys keeps them. The last test swaps in a backend without
 * a keyring, where making or importing an identity must fail and leave nothing behind.
 */
#include "application/e2e/keys/device_key_store.h"

#include <gtest/gtest.h>

#include "application/core/errors/app_errors.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "platform/async/async.h"
#include "support/memory_keyring.h"
#include "support/no_keyring.h"

namespace vantrel {
namespace {

using e2ecrypto::Bytes;

// Every test gets fresh, empty storage. keys_ is built from storage_, and members are constructed
// in the order of declaration, so storage_ has to stay first. read() and write() go around the
// store, to see what it really saved or to plant an entry it did not write.
class DeviceKeyStoreTest : public ::testing::Test {
 protected:
  std::optional<std::string> read(const std::string& key) { return platform::blockOn(storage_.read(key)); }
  void write(const std::string& key, const std::string& value) { platform::blockOn(storage_.write(key, value)); }

  AppSecureStorage storage_{std::make_unique<testsupport::MemoryKeyring>()};
  DeviceKeyStore keys_{storage_};
};

TEST(E2eKeyNormalization, PrefixedAndUrlSafeKeysNormalise) {
  Bytes key(32);
  // The bytes run from f0 to ff and then repeat. Values this high put a '/' into the standard text
  // and a '_' into the URL-safe one, so the two encodings truly differ.
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(0xf0 + i % 16);
  Bytes prefixed = key;
  prefixed.insert(prefixed.begin(), 0x05);
  // A 33-byte key loses its first byte only if that byte is 0x05.
  EXPECT_EQ(normalizeX25519PublicKeyBytes(prefixed), key);
  EXPECT_EQ(normalizeX25519PublicKeyB64(e2ecrypto::base64Encode(prefixed)), e2ecrypto::base64Encode(key));
  EXPECT_EQ(normalizeX25519PublicKeyB64(e2ecrypto::base64UrlEncode(key)), e2ecrypto::base64Encode(key));
  struct Bad {
    Bytes bytes;
    const char* message;
  };
  Bytes otherPrefix = key;
  otherPrefix.insert(otherPrefix.begin(), 0x04);
  // With 0x04 in front nothing is stripped, and the message gives the length as received, 33.
  for (const auto& c : {Bad{otherPrefix, "X25519 public key must be 32 bytes (got 33)"},
                        Bad{Bytes(31), "X25519 public key must be 32 bytes (got 31)"},
                        Bad{Bytes(), "X25519 public key must be 32 bytes (got 0)"}}) {
    try {
      normalizeX25519PublicKeyBytes(c.bytes);
      // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave the test.
      ADD_FAILURE() << "accepted " << c.bytes.size();
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_THROW(normalizeX25519PublicKeyB64("not base64!"), e2ecrypto::FormatError);
}

TEST_F(DeviceKeyStoreTest, ConcurrentFirstUsesCreateOneIdentityAndOneDeviceId) {
  // All four calls are made before the first result is waited for. However they interleave, each
  // pair must agree and match what was stored, or one caller would hold a key that storage has
  // already replaced.
  auto a = keys_.ensureIdentityKeys();
  auto b = keys_.ensureIdentityKeys();
  auto d1 = keys_.deviceId();
  auto d2 = keys_.deviceId();
  const auto ra = platform::blockOn(std::move(a));
  const auto rb = platform::blockOn(std::move(b));
  EXPECT_EQ(ra.publicKey, rb.publicKey);
  EXPECT_EQ(*read(kE2eIdentityPublicKey), e2ecrypto::base64Encode(ra.publicKey));
  EXPECT_EQ(*read(kE2eIdentityPrivateKey), e2ecrypto::base64Encode(ra.identity.privateKey));
  const auto id1 = platform::blockOn(std::move(d1));
  EXPECT_EQ(id1, platform::blockOn(std::move(d2)));
  // Sixteen bytes make five full groups of three and one byte over: 20 characters, then two more
  // and "==", 24 in all.
  EXPECT_EQ(id1.size(), 24u);
  EXPECT_EQ(id1.substr(22), "==");
  EXPECT_EQ(*read(kE2eDeviceIdKey), id1);
}

TEST_F(DeviceKeyStoreTest, StalePublicEntryIsRewrittenAndOnlyReconcileClearsSessions) {
  const auto rec = platform::blockOn(keys_.ensureIdentityKeys());
  platform::blockOn(keys_.saveSessionKey("c1", Bytes(32, 7)));
  // Plants a public key that does not belong to the stored private one. ensureIdentityKeys repairs
  // the entry and leaves the session alone.
  write(kE2eIdentityPublicKey, e2ecrypto::base64Encode(Bytes(32, 1)));
  platform::blockOn(keys_.ensureIdentityKeys());
  EXPECT_EQ(*read(kE2eIdentityPublicKey), e2ecrypto::base64Encode(rec.publicKey));
  EXPECT_TRUE(read("e2e_session_c1"));

  write(kE2eIdentityPublicKey, e2ecrypto::base64Encode(Bytes(32, 1)));
  // True means that a mismatch was found and repaired, and this path also clears sessions. The
  // last call returns false because the entries agree by then.
  EXPECT_TRUE(platform::blockOn(keys_.reconcileLocalIdentity()));
  EXPECT_EQ(*read(kE2eIdentityPublicKey), e2ecrypto::base64Encode(rec.publicKey));
  EXPECT_FALSE(read("e2e_session_c1"));
  // Asked through the store as well, since a copy kept in memory would not show in the raw entry.
  EXPECT_FALSE(platform::blockOn(keys_.loadSessionKey("c1")));
  EXPECT_FALSE(platform::blockOn(keys_.reconcileLocalIdentity()));
}

TEST_F(DeviceKeyStoreTest, ReconcileWithoutSeedCreatesNothing) {
  // With no private entry there is nothing to compare against, so the answer is false and neither
  // entry is written.
  EXPECT_FALSE(platform::blockOn(keys_.reconcileLocalIdentity()));
  EXPECT_FALSE(read(kE2eIdentityPrivateKey));
  EXPECT_FALSE(read(kE2eIdentityPublicKey));
}

TEST_F(DeviceKeyStoreTest, ImportRefusesWrongLengthsAndReplacesTheIdentity) {
  const auto before = platform::blockOn(keys_.ensureIdentityKeys());
  for (size_t n : {31u, 33u}) {
    try {
      platform::blockOn(keys_.importIdentity(Bytes(n, 9)));
      ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Identity seed must be 32 bytes");
    }
    // The length is refused before anything is stored, so the earlier identity survives a bad
    // import.
    EXPECT_EQ(*read(kE2eIdentityPrivateKey), e2ecrypto::base64Encode(before.identity.privateKey));
  }
  platform::blockOn(keys_.saveSessionKey("c1", Bytes(32, 7)));
  platform::blockOn(keys_.importIdentity(Bytes(32, 9)));
  EXPECT_EQ(platform::blockOn(keys_.exportIdentitySeed()), Bytes(32, 9));
  // The session was saved under the replaced identity and must not outlive it.
  EXPECT_FALSE(read("e2e_session_c1"));
}

TEST_F(DeviceKeyStoreTest, ClearSessionsLeavesProtectedAndUnrelatedEntries) {
  platform::blockOn(keys_.ensureIdentityKeys());
  platform::blockOn(keys_.deviceId());
  platform::blockOn(keys_.saveLastUploadedIdentity("x"));
  platform::blockOn(keys_.saveSessionKey("a", Bytes(32, 1)));
  platform::blockOn(keys_.savePartnerIdentity("a", "p"));
  platform::blockOn(keys_.saveSessionKey("b", Bytes(32, 2)));
  // An entry that does not belong to the key store, which clearing sessions has to leave in place.
  write("accessToken", "t");
  platform::blockOn(keys_.clearSessions());
  const auto all = platform::blockOn(storage_.readAll());
  for (const char* k : {kE2eIdentityPrivateKey, kE2eIdentityPublicKey, kE2eLastUploadedIdentityKey, kE2eDeviceIdKey, "accessToken"})
    EXPECT_TRUE(all.count(k)) << k;
  // rfind with position 0 matches only at the start of the name, so a result other than 0 means
  // that the entry lacks the prefix.
  for (const auto& [k, v] : all) {
    EXPECT_NE(k.rfind("e2e_session_", 0), 0u) << k;
    EXPECT_NE(k.rfind("e2e_partner_identity_", 0), 0u) << k;
  }
}

TEST_F(DeviceKeyStoreTest, SessionKeysAndPartnerIdentities) {
  // The same missing session is an empty result from loadSessionKey but a StateError from
  // sessionSecret, so callers that can do without a session should ask the former.
  EXPECT_FALSE(platform::blockOn(keys_.loadSessionKey("c")));
  try {
    platform::blockOn(keys_.sessionSecret("c"));
    ADD_FAILURE();
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), "No E2E session for c");
  }
  platform::blockOn(keys_.saveSessionKey("c", Bytes(32, 3)));
  EXPECT_EQ(*platform::blockOn(keys_.loadSessionKey("c")), Bytes(32, 3));
  EXPECT_EQ(*read("e2e_session_c"), e2ecrypto::base64Encode(Bytes(32, 3)));
  // A second store over the same entries reads them back.
  DeviceKeyStore again(storage_);
  EXPECT_EQ(*platform::blockOn(again.loadSessionKey("c")), Bytes(32, 3));
  platform::blockOn(keys_.savePartnerIdentity("c", "pk"));
  EXPECT_EQ(*platform::blockOn(again.loadPartnerIdentity("c")), "pk");
  // Clearing one conversation removes its session key and its partner identity together.
  platform::blockOn(keys_.clearSession("c"));
  EXPECT_FALSE(platform::blockOn(keys_.loadSessionKey("c")));
  EXPECT_FALSE(platform::blockOn(keys_.loadPartnerIdentity("c")));
}

TEST_F(DeviceKeyStoreTest, BundlesShareTheIdentityButNotThePreKey) {
  const auto a = platform::blockOn(keys_.buildUploadBundle());
  const auto b = platform::blockOn(keys_.buildUploadBundle());
  std::vector<std::string> order;
  for (auto it = a.begin(); it != a.end(); ++it) order.push_back(it.key());
  // The names are expected in the order of insertion. A JSON object that sorts them would put
  // oneTimePreKeys before signedPreKey and fail here.
  EXPECT_EQ(order, (std::vector<std::string>{"deviceId", "identityPublicKey", "signedPreKey", "signedPreKeyId",
                                              "signedPreKeySignature", "oneTimePreKeys"}));
  EXPECT_EQ(a["identityPublicKey"], b["identityPublicKey"]);
  // Each call makes a new pre key, so a bundle built again does not match one that was uploaded
  // earlier.
  EXPECT_NE(a["signedPreKey"], b["signedPreKey"]);
  EXPECT_EQ(a["signedPreKeySignature"], a["signedPreKey"]);
  EXPECT_EQ(a["signedPreKeyId"], 1);
  EXPECT_TRUE(a["oneTimePreKeys"].empty());
}

// Without a keyring "nothing" is no answer: no identity or device id is made in memory, where
// it would die with the run after being published.
TEST(DeviceKeyStoreWithoutKeyring, MakesNoIdentityAndNoDeviceId) {
  AppSecureStorage storage{std::make_unique<testsupport::NoKeyring>()};
  DeviceKeyStore keys(storage);
  // The second round catches a seed or id left in memory by the first failed call, which would
  // make the next one appear to succeed.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_THROW(platform::blockOn(keys.ensureIdentityKeys()), KeyringUnavailable) << attempt;
    EXPECT_THROW(platform::blockOn(keys.deviceId()), KeyringUnavailable) << attempt;
    EXPECT_THROW(platform::blockOn(keys.buildUploadBundle()), KeyringUnavailable) << attempt;
  }
  EXPECT_THROW(platform::blockOn(keys.importIdentity(Bytes(32, 1))), KeyringUnavailable);
  // Reconciling does not throw here: it finds no seed and reports that nothing was changed.
  EXPECT_FALSE(platform::blockOn(keys.reconcileLocalIdentity()));
  EXPECT_TRUE(platform::blockOn(storage.readAll()).empty()) << "nothing was kept in memory either";
}

}  // namespace
}  // namespace vantrel
