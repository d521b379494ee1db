// The journal's content key: first use, a stored key that differs, one load for concurrent
// callers, the server wrap, the sealed value and file forms and their failure kinds.
#include "application/core/journal/journal_crypto.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "application/core/common/base64.h"
#include "application/core/errors/app_errors.h"
#include "support/log_capture.h"
#include "tests/application/core/journal/journal_device.h"

namespace vantrel {
namespace {

using nlohmann::json;
using platform::blockOn;

// Counts the reads that reach the keyring.
struct CountingKeyring : testsupport::MemoryKeyring {
  platform::Task<std::optional<std::string>> lookup(std::string key) override {
    ++lookups;
    return MemoryKeyring::lookup(std::move(key));
  }
  int lookups = 0;
};

// Builds a JournalCrypto over an in-memory keyring with a seed the test controls. The storage owns
// the keyring and the raw pointer only borrows it to read the count. crypto is declared after
// storage, so it is destroyed before the storage it was built over.
struct CryptoFixture : ::testing::Test {
  CryptoFixture() {
    auto backend = std::make_unique<CountingKeyring>();
    // The pointer has to be taken before the move, which leaves backend empty.
    keyring = backend.get();
    storage = std::make_unique<AppSecureStorage>(std::move(backend));
    // The lambda reads the member each time it is called, so a test switches identity simply by
    // assigning a new seed.
    crypto = std::make_unique<JournalCrypto>(*storage, [this]() -> platform::Task<JournalBytes> {
      ++seedReads;
      return platform::readyTask(seed);
    });
  }
  // Works out the expected key apart from JournalCrypto, from whatever seed is set at the time of
  // the call.
  JournalBytes derived() { return journal_cipher::hmacSha256(seed, kJournalContentLabel); }
  std::optional<std::string> stored() { return blockOn(storage->read(JournalCrypto::kKeyName)); }

  JournalBytes seed = testsupport::testSeed(3);
  int seedReads = 0;
  CountingKeyring* keyring = nullptr;
  std::unique_ptr<AppSecureStorage> storage;
  std::unique_ptr<JournalCrypto> crypto;
};

TEST_F(CryptoFixture, FirstUseStoresTheIdentityDerivedKey) {
  // The label lengths are pinned because the labels go into the key derivation: one changed
  // character would give other keys, and what the old ones sealed would no longer open.
  EXPECT_EQ(std::string(kJournalContentLabel).size(), 31u);
  EXPECT_EQ(std::string(kJournalWrapLabel).size(), 23u);
  JournalBytes key = blockOn(crypto->ensureVaultKey());
  EXPECT_EQ(key, derived());
  EXPECT_EQ(stored(), base64Encode(key.data(), key.size()));
  EXPECT_FALSE(crypto->resealPending());
}

TEST_F(CryptoFixture, AStoredKeyThatDiffersIsUsedAndAsksForAReseal) {
  JournalBytes other(32, 0x55);
  blockOn(storage->write(JournalCrypto::kKeyName, base64Encode(other.data(), other.size())));
  // A stored key wins over the derived one, since existing data may be sealed under it; the
  // difference only raises the reseal flag.
  EXPECT_EQ(blockOn(crypto->ensureVaultKey()), other);
  EXPECT_TRUE(crypto->resealPending());
  auto sealed = crypto->encryptJsonNow(json{{"a", 1}});
  EXPECT_TRUE(JournalCrypto::canDecryptSample(other, sealed.ciphertext, sealed.nonce));
  EXPECT_FALSE(JournalCrypto::canDecryptSample(derived(), sealed.ciphertext, sealed.nonce));
}

TEST_F(CryptoFixture, ConcurrentCallersShareOneLoad) {
  // Both loads are started before either is waited for, so the second caller has to join the
  // first. The later call is answered from memory and the count stays at 1.
  auto a = crypto->ensureVaultKey();
  auto b = crypto->ensureVaultKey();
  EXPECT_EQ(blockOn(std::move(a)), blockOn(std::move(b)));
  EXPECT_EQ(keyring->lookups, 1);
  blockOn(crypto->ensureVaultKey());
  EXPECT_EQ(keyring->lookups, 1);
}

TEST_F(CryptoFixture, AnIdentityChangeDuringALoadMakesTheNextCallerLoadAgain) {
  // The order matters here: this load starts under the old seed and is still pending when the
  // identity changes. It must still deliver the old key to its own caller, and must not leave that
  // key behind for later ones, which the last check confirms.
  auto before = crypto->ensureVaultKey();
  const JournalBytes oldKey = derived();
  crypto->onIdentityChanged();
  seed = testsupport::testSeed(8);
  auto after = crypto->ensureVaultKey();
  EXPECT_EQ(blockOn(std::move(before)), oldKey);
  EXPECT_EQ(blockOn(std::move(after)), derived());
  EXPECT_EQ(blockOn(crypto->ensureVaultKey()), derived());
}

TEST_F(CryptoFixture, WrapOpensOnlyUnderTheSameIdentity) {
  auto wrap = blockOn(crypto->wrapVaultKeyForServer());
  // 48 bytes are the 32-byte key plus 16 bytes of authentication tag.
  EXPECT_EQ(base64Decode(wrap.ciphertext)->size(), 48u);
  EXPECT_EQ(base64Decode(wrap.nonce)->size(), 12u);
  EXPECT_EQ(blockOn(crypto->unwrapVaultKeyBytes(wrap.ciphertext, wrap.nonce)), derived());
  seed = testsupport::testSeed(4);
  EXPECT_THROW(blockOn(crypto->unwrapVaultKeyBytes(wrap.ciphertext, wrap.nonce)), JournalAuthFailure);
  // A wrap that opens to other than 32 bytes.
  auto wrapKey = journal_cipher::hmacSha256(seed, kJournalWrapLabel);
  // Sealed under the right wrap key for the current seed, so it passes authentication and reaches
  // the length check. The failure is therefore a StateError and not a JournalAuthFailure.
  auto shortKey = JournalCrypto::sealJsonWithKey(wrapKey, json::object());  // "{}": 2 bytes
  try {
    blockOn(crypto->unwrapVaultKeyBytes(shortKey.ciphertext, shortKey.nonce));
    FAIL() << "opened";
  } catch (const StateError& e) {
    EXPECT_STREQ(e.what(), "Invalid wrapped vault key");
  }
  // A key of the wrong length must be refused before anything is written, so the stored value is
  // compared before and after.
  const auto before = stored();
  EXPECT_THROW(blockOn(crypto->importVaultKey(JournalBytes(31, 1), false)), std::invalid_argument);
  EXPECT_EQ(stored(), before);
}

TEST_F(CryptoFixture, ImportAndIdentityChange) {
  JournalBytes other(32, 9);
  // An imported key that is not the derived one is accepted but leaves a reseal pending; adopting
  // the derived key clears that.
  blockOn(crypto->importVaultKey(other, false));
  EXPECT_TRUE(crypto->resealPending());
  blockOn(crypto->adoptIdentityDerivedKey());
  EXPECT_FALSE(crypto->resealPending());
  EXPECT_EQ(blockOn(crypto->ensureVaultKey()), derived());
  crypto->onIdentityChanged();
  // onIdentityChanged returns before the stored key is gone. The loop turns the main context
  // without blocking, at most 100 times, so a delete that never comes fails the next check and
  // does not hang the test.
  for (int i = 0; i < 100 && stored(); ++i) g_main_context_iteration(nullptr, FALSE);  // the delete is under way
  EXPECT_FALSE(stored());
  seed = testsupport::testSeed(5);
  EXPECT_EQ(blockOn(crypto->ensureVaultKey()), derived());  // derived from the new identity
}

TEST_F(CryptoFixture, SealedValuesAndBlobs) {
  LogCapture log;
  JournalBytes key = blockOn(crypto->ensureVaultKey());
  // Opens, but is not a JSON object.
  JournalBytes nonce = journal_cipher::randomBytes(12);
  std::string list = "[1,2]";
  // Sealed correctly under the right key, so only the shape of the content can make the probe
  // answer false.
  auto ct = journal_cipher::seal(key, nonce, reinterpret_cast<const uint8_t*>(list.data()), list.size());
  EXPECT_FALSE(JournalCrypto::canDecryptSample(key, base64Encode(ct.data(), ct.size()), base64Encode(nonce.data(), 12)));
  EXPECT_TRUE(log.mentions("JournalCrypto probe decrypt error: "));

  // Sealing adds 28 bytes, 12 of nonce and 16 of tag. A blob of just 28 would hold no content and
  // is refused like an empty one; the one-byte value below makes 29, the shortest that opens.
  for (size_t size : {0u, 28u}) {
    try {
      blockOn(crypto->decryptBytes(JournalBytes(size, 1)));
      FAIL() << size;
    } catch (const StateError& e) {
      EXPECT_STREQ(e.what(), "Invalid encrypted blob");
    }
  }
  auto one = blockOn(crypto->encryptBytes(JournalBytes{42}));
  EXPECT_EQ(one.size(), 29u);
  EXPECT_EQ(blockOn(crypto->decryptBytes(one)), JournalBytes{42});
  // A single flipped bit must fail authentication and not give back a different byte.
  one[14] ^= 1;
  EXPECT_THROW(blockOn(crypto->decryptBytes(one)), JournalAuthFailure);
}

TEST_F(CryptoFixture, FilesStreamThroughTheSealedForm) {
  testsupport::TempDir dir;
  auto plain = dir.path() / "plain.pdf";
  // 307217 bytes: large enough to need several reads, and the odd 17 keep the last piece from
  // being a full block.
  std::string content(300 * 1024 + 17, '\0');
  // The values wrap around a byte and include zeros, so any handling of the content as text would
  // show.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31);
  std::ofstream(plain, std::ios::binary) << content;
  auto sealed = dir.path() / "sealed";
  blockOn(crypto->encryptFile(plain.string(), sealed.string()));
  EXPECT_EQ(std::filesystem::file_size(sealed), content.size() + 28);

  std::ifstream in(sealed, std::ios::binary);
  JournalBytes bytes((std::istreambuf_iterator<char>(in)), {});
  // The file written by encryptFile opens with decryptBytes, so the file and in-memory forms are
  // the same and either side can read the other.
  EXPECT_EQ(blockOn(crypto->decryptBytes(bytes)).size(), content.size());
  auto back = dir.path() / "back";
  blockOn(crypto->decryptBytesToFile(bytes, back.string()));
  std::ifstream b(back, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(b)), {}), content);

  bytes[bytes.size() / 2] ^= 0x80;  // altered: nothing is written
  auto altered = dir.path() / "altered";
  EXPECT_THROW(blockOn(crypto->decryptBytesToFile(bytes, altered.string())), JournalAuthFailure);
  EXPECT_FALSE(std::filesystem::exists(altered));
  // The .part name is checked too, so that a failed decryption leaves no partly written plaintext
  // under either name.
  EXPECT_FALSE(std::filesystem::exists(altered.string() + ".part"));
}

// A key that is a prefix of another, or differs only in its last byte, is not equal. Two empty
// keys are equal, so a match alone does not show that a key is present.
TEST(JournalKeysEqual, ComparesLengthAndEveryByte) {
  EXPECT_TRUE(journal_cipher::keysEqual({1, 2, 3}, {1, 2, 3}));
  EXPECT_FALSE(journal_cipher::keysEqual({1, 2, 3}, {1, 2}));
  EXPECT_FALSE(journal_cipher::keysEqual({1, 2, 3}, {1, 2, 4}));
  EXPECT_TRUE(journal_cipher::keysEqual({}, {}));
}

}  // namespace
}  // namespace vantrel
