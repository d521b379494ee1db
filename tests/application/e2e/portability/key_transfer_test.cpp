/*
 * Checks the key derivation against fixed vectors and the openssl tool, and the transfer blob
 * against one built by a node script, before it turns to sealing, refusals, tampering and PIN
 * drawing. A blob is a version byte, 16 salt bytes, 12 nonce bytes, the encrypted 32-byte seed and
 * a 16-byte tag, 77 bytes in all. The cross-check starts real programs through run(), so openssl
 * and node must be on the search path.
 */
#include "application/e2e/portability/key_transfer.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "application/e2e/portability/sealed_key_blob.h"
#include "platform/async/async.h"
#include "tests/application/e2e/portability/byte_strings.h"

namespace vantrel {
namespace {

using e2ecrypto::Bytes;
using portability_test::fromHex;
using portability_test::text;


// Runs a program and returns its standard output, trimmed; fails the test on a non-zero exit.
std::string run(const std::vector<std::string>& argv) {
  // The spawn call wants a null-terminated array of mutable pointers. These point into the strings
  // of argv, which outlive the synchronous call.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  const bool ok = g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err, &status, &error);
  std::string result = out ? out : "";
  // ok only says that the program could be started; the wait status says how it ended. EXPECT does
  // not leave the function, so the buffers below are freed on failure too.
  EXPECT_TRUE(ok && g_spawn_check_wait_status(status, nullptr)) << argv[0] << ": " << (err ? err : "") << (error ? error->message : "");
  // g_free accepts null, which out and err may still be after a failed start; g_error_free does
  // not, hence the test for it.
  g_free(out);
  g_free(err);
  if (error) g_error_free(error);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
  return result;
}

TEST(KeyPortabilityPbkdf2, StandardSha256Vectors) {
  struct Case {
    std::string password, salt;
    int iterations;
    std::string hex;
  } cases[] = {
      {"password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
      {"password", "salt", 2, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
      {"password", "salt", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
      // RFC 7914 section 11.
      {"passwd", "salt", 1,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
      {"Password", "NaCl", 80000,
       "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
  };
  for (const auto& c : cases) {
    // The output length follows the vector: 32 bytes for the first three, 64 for the RFC ones. The
    // longer ones need a second SHA-256 block, so joining blocks is covered as well.
    const Bytes want = fromHex(c.hex);
    EXPECT_EQ(e2ecrypto::hexEncode(keyportability::pbkdf2HmacSha256(c.password, text(c.salt), c.iterations, want.size())), c.hex)
        << c.password << "/" << c.salt << "/" << c.iterations;
  }
}

TEST(KeyTransfer, OpensABlobSealedByAnotherImplementation) {
  // The key from the openssl tool, the AES-GCM seal from node's crypto module: the blob's layout
  // and derivation are what another program makes of the same description.
  const std::string saltHex = "000102030405060708090a0b0c0d0e0f";
  const std::string nonceHex = "a0a1a2a3a4a5a6a7a8a9aaab";
  const std::string seedHex = "1f1e1d1c1b1a191817161514131211100f0e0d0c0b0a09080706050403020100";
  const std::string pin = "042917";
  std::string key = run({"openssl", "kdf", "-keylen", "32", "-kdfopt", "digest:SHA256", "-kdfopt", "pass:" + pin, "-kdfopt",
                         "hexsalt:" + saltHex, "-kdfopt", "iter:200000", "PBKDF2"});
  // Brings the tool's output into the form hexEncode gives, without colons and in lower case, so
  // that 32 key bytes are 64 characters and the strings can be compared.
  std::erase(key, ':');
  for (char& ch : key) ch = static_cast<char>(g_ascii_tolower(ch));
  ASSERT_EQ(key.size(), 64u);
  EXPECT_EQ(e2ecrypto::hexEncode(keyportability::pbkdf2HmacSha256(pin, fromHex(saltHex), 200000, 32)), key);
  // With node -e the extra arguments start at argv[1]: key, nonce, seed, salt. The blob is written
  // in another order, with the version byte 1 first, then salt, nonce, ciphertext and tag.
  const std::string script =
      "const c=require('crypto');const k=Buffer.from(process.argv[1],'hex');"
      "const n=Buffer.from(process.argv[2],'hex');const e=c.createCipheriv('aes-256-gcm',k,n);"
      "const ct=Buffer.concat([e.update(Buffer.from(process.argv[3],'hex')),e.final()]);"
      "process.stdout.write(Buffer.concat([Buffer.from([1]),Buffer.from(process.argv[4],'hex'),n,ct,e.getAuthTag()]).toString('hex'))";
  const Bytes blob = fromHex(run({"node", "-e", script, key, nonceHex, seedHex, saltHex}));
  ASSERT_EQ(blob.size(), 77u);
  EXPECT_EQ(e2ecrypto::hexEncode(platform::blockOn(KeyTransfer::open(blob, pin))), seedHex);
  // The PIN is used as text, not as a number: without its leading zero it derives another key.
  EXPECT_THROW(KeyTransfer::openNow(blob, "42917"), e2ecrypto::AuthenticationFailed);
}

TEST(KeyTransfer, SealsFreshBlobsThatOpenOnlyWithTheirPin) {
  const Bytes seed = e2ecrypto::randomBytes(32);
  // One blob comes from the awaited seal and one from the direct sealNow; openNow must read both.
  const Bytes a = platform::blockOn(KeyTransfer::seal(seed, "012345"));
  const Bytes b = KeyTransfer::sealNow(seed, "012345");
  ASSERT_EQ(a.size(), 77u);
  EXPECT_EQ(a[0], 0x01);
  EXPECT_NE(a, b);  // fresh salt and nonce
  EXPECT_EQ(KeyTransfer::openNow(a, "012345"), seed);
  EXPECT_EQ(KeyTransfer::openNow(b, "012345"), seed);
  // A lost leading zero, a changed last digit, an extra digit and no PIN at all end in the same
  // authentication failure.
  for (const char* wrong : {"12345", "012346", "0123456", ""})
    EXPECT_THROW(KeyTransfer::openNow(a, wrong), e2ecrypto::AuthenticationFailed) << wrong;
}

TEST(KeyTransfer, RefusesMalformedInputWithItsTexts) {
  auto message = [](auto&& f) -> std::string {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no error";
  };
  EXPECT_EQ(message([] { KeyTransfer::sealNow(Bytes(31, 1), "000000"); }), "Identity seed must be 32 bytes");
  EXPECT_EQ(message([] { platform::blockOn(KeyTransfer::seal(Bytes(33, 1), "000000")); }), "Identity seed must be 32 bytes");
  // The length is right here, so only the version byte can cause the refusal; shortBlob below is
  // the reverse, with a valid version and one byte too few.
  Bytes v2(77, 0);
  v2[0] = 0x02;
  Bytes shortBlob(76, 0);
  shortBlob[0] = 0x01;
  // The one-byte blob shows that the version is looked at before the length: it is too short as
  // well, yet gets the version text.
  struct Case {
    Bytes blob;
    const char* text;
  } cases[] = {{{}, "Unsupported transfer code version"},
               {v2, "Unsupported transfer code version"},
               {Bytes{0x02}, "Unsupported transfer code version"},
               {shortBlob, "Transfer code is truncated"}};
  for (const auto& c : cases) EXPECT_EQ(message([&] { KeyTransfer::openNow(c.blob, "000000"); }), c.text) << c.blob.size();
}

TEST(KeyTransfer, EveryFlippedBitFailsAuthentication) {
  const Bytes seed = e2ecrypto::randomBytes(32);
  const Bytes blob = KeyTransfer::sealNow(seed, "777777");
  // One bit in each field: salt, nonce, ciphertext, tag.
  for (size_t bit : {8u, 17u * 8 + 3, 40u * 8 + 7, 70u * 8 + 1}) {
    Bytes bad = blob;
    // The bit index splits into byte and mask: 17 * 8 + 3 = 139 gives byte 17, the first nonce
    // byte, and mask 1 << 3 = 8. Byte 0 is not among the cases, since a changed version is refused
    // before any decryption.
    bad[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    EXPECT_THROW(KeyTransfer::openNow(bad, "777777"), e2ecrypto::AuthenticationFailed) << bit;
  }
}

TEST(KeyTransfer, PinsAreSixUniformDigits) {
  std::set<std::string> seen;
  int counts[10] = {};
  for (int i = 0; i < 2000; ++i) {
    const std::string pin = KeyTransfer::drawPin();
    ASSERT_EQ(pin.size(), 6u);
    for (char c : pin) {
      // ASSERT and not EXPECT, because the character becomes an index into counts on the next
      // line.
      ASSERT_TRUE(c >= '0' && c <= '9') << pin;
      ++counts[c - '0'];
    }
    seen.insert(pin);
  }
  // 2000 draws from a million PINs form about two million pairs, so around two repeats are
  // expected; the bound leaves room for nine.
  EXPECT_GT(seen.size(), 1990u);
  // 12,000 digits: each about 1,200; 1,000..1,400 is more than six standard deviations wide.
  for (int d = 0; d < 10; ++d) EXPECT_TRUE(counts[d] > 1000 && counts[d] < 1400) << d << ": " << counts[d];
}

}  // namespace
}  // namespace vantrel
