/*
 * Pins both layers of the cloud backup: the JSON snapshot around the 32-byte identity seed, and
 * the version 2 blob that seals it under a phrase. What packSnapshot makes goes into seal, and
 * openNow must return the same bytes. Format refusals are compared by their exact message through
 * errorOf, while a wrong phrase or tag is recognised by its exception type.
 */
#include "application/e2e/portability/cloud_backup.h"

#include <gtest/gtest.h>

#include <string>

#include "application/e2e/portability/sealed_key_blob.h"
#include "platform/async/async.h"
#include "tests/application/e2e/portability/byte_strings.h"

namespace vantrel {
namespace {

using e2ecrypto::Bytes;
using portability_test::text;


// Gives "no error" when nothing is thrown, so a missing exception fails the comparison with a
// readable value.
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

TEST(E2eCloudBackup, SnapshotIsCompactVersionTwoAndReadsVersionOne) {
  const Bytes seed(32, 0xab);
  const Bytes snap = E2eCloudBackup::packSnapshot(seed);
  EXPECT_EQ(std::string(snap.begin(), snap.end()), "{\"v\":2,\"identitySeed\":\"" + e2ecrypto::base64Encode(seed) + "\"}");
  // 32 seed bytes are 44 base64 characters, and the JSON around them adds 25.
  EXPECT_EQ(snap.size(), 69u);
  EXPECT_EQ(E2eCloudBackup::unpackSnapshot(snap), seed);
  const std::string b64 = e2ecrypto::base64Encode(seed);
  EXPECT_EQ(E2eCloudBackup::unpackSnapshot(text("{\"v\":1,\"identitySeed\":\"" + b64 + "\",\"signalSnapshot\":{\"x\":1}}")), seed);
  EXPECT_EQ(errorOf([&] { E2eCloudBackup::unpackSnapshot(text("{\"v\":3,\"identitySeed\":\"" + b64 + "\"}")); }),
            "Unsupported E2E backup version");
  EXPECT_EQ(errorOf([&] { E2eCloudBackup::unpackSnapshot(text("{\"identitySeed\":\"" + b64 + "\"}")); }),
            "Unsupported E2E backup version");
  // A version of the wrong JSON type ends in the library's type_error, not in the
  // unsupported-version text.
  EXPECT_THROW(E2eCloudBackup::unpackSnapshot(text("{\"v\":\"2\",\"identitySeed\":\"" + b64 + "\"}")), nlohmann::json::type_error);
}

TEST(E2eCloudBackup, SealedWithTheTrimmedPhraseOnly) {
  const std::string phrase = "legal winner thank year wave sausage worth useful legal winner thank yellow";
  const Bytes snap = E2eCloudBackup::packSnapshot(Bytes(32, 7));
  const Bytes blob = platform::blockOn(E2eCloudBackup::seal(snap, phrase));
  // The 69-byte snapshot plus 45 bytes that the sealed format adds.
  ASSERT_EQ(blob.size(), 114u);
  EXPECT_EQ(blob[0], 0x02);
  struct Case {
    std::string passphrase;
    bool opens;
  } cases[] = {{phrase, true},
               {" " + phrase, true},
               {phrase + "\n", true},
               {"legal  winner thank year wave sausage worth useful legal winner thank yellow", false},
               {"zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong", false}};
  for (const auto& c : cases) {
    if (c.opens) {
      EXPECT_EQ(E2eCloudBackup::openNow(blob, c.passphrase), snap) << c.passphrase;
    } else {
      EXPECT_THROW(E2eCloudBackup::openNow(blob, c.passphrase), e2ecrypto::AuthenticationFailed) << c.passphrase;
    }
  }
}

TEST(E2eCloudBackup, RefusesOtherBlobsWithItsTexts) {
  Bytes v1(114, 0);
  v1[0] = 0x01;
  // 45 bytes is the format's overhead with no ciphertext at all, the longest blob that still
  // counts as truncated.
  Bytes short45(45, 0);
  short45[0] = 0x02;
  // An empty blob gets the version message, not the truncation one.
  EXPECT_EQ(errorOf([] { E2eCloudBackup::openNow({}, "x"); }), "Unsupported E2E backup blob version");
  EXPECT_EQ(errorOf([&] { E2eCloudBackup::openNow(v1, "x"); }), "Unsupported E2E backup blob version");
  EXPECT_EQ(errorOf([&] { E2eCloudBackup::openNow(short45, "x"); }), "E2E backup blob is truncated");
  // 46 bytes (one ciphertext byte) is read, so a wrong tag is the cipher's failure.
  Bytes one(46, 0);
  one[0] = 0x02;
  EXPECT_THROW(E2eCloudBackup::openNow(one, "x"), e2ecrypto::AuthenticationFailed);
}

}  // namespace
}  // namespace vantrel
