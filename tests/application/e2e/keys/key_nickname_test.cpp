/*
 * Checks the readable forms of public keys, a nickname and a safety number, on fixed byte
 * patterns, so a failure repeats exactly. Both are computed from the arguments alone, and the
 * tests share no state.
 */
#include "application/e2e/keys/key_nickname.h"

#include <gtest/gtest.h>

#include <set>

#include "application/e2e/keys/device_key_store.h"
#include "application/e2e/keys/safety_number.h"

namespace vantrel {
namespace {

using e2ecrypto::Bytes;

TEST(E2eKeyNickname, StableTwoWordsAndPrefixInsensitive) {
  const Bytes key(32, 0x42);
  const std::string nick = e2eKeyNicknameFromPublicKeyBytes(key);
  EXPECT_EQ(nick, e2eKeyNicknameFromPublicKeyBytes(key));
  EXPECT_EQ(std::count(nick.begin(), nick.end(), ' '), 1);
  Bytes prefixed = key;
  // With 0x05 in front the key is 33 bytes long; it must still give the nickname of the bare 32
  // bytes, here through the base64 entry point.
  prefixed.insert(prefixed.begin(), 0x05);
  EXPECT_EQ(e2eKeyNicknameFromPublicKeyB64(e2ecrypto::base64Encode(prefixed)), nick);
  std::set<std::string> seen;
  for (int i = 0; i < 32; ++i) {
    Bytes k = key;
    k[0] = static_cast<uint8_t>(i);
    seen.insert(e2eKeyNicknameFromPublicKeyBytes(k));
  }
  // The 32 keys differ in their first byte alone. A few may share a nickname, but at least 26 must
  // be distinct.
  EXPECT_GT(seen.size(), 25u);
  try {
    e2eKeyNicknameFromPublicKeyBytes({});
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "identity public key is empty");
  }
}

TEST(E2eSafetyNumber, SymmetricGroupedAndContextBound) {
  const Bytes a(32, 1), b(32, 2);
  const std::string n = E2eSafetyNumber::computeNow(a, b, "ctx");
  EXPECT_EQ(n, E2eSafetyNumber::computeNow(b, a, "ctx"));
  EXPECT_NE(n, E2eSafetyNumber::computeNow(a, b, "other"));
  // Twelve groups of five digits with eleven spaces between them: 60 + 11 = 71. The spaces fall at
  // indexes 5, 11 and so on up to 65.
  ASSERT_EQ(n.size(), 71u);
  for (size_t i = 0; i < n.size(); ++i) {
    if (i % 6 == 5)
      EXPECT_EQ(n[i], ' ') << i;
    else
      EXPECT_TRUE(n[i] >= '0' && n[i] <= '9') << i;
  }
  // A prefix sorts first.
  EXPECT_EQ(E2eSafetyNumber::computeNow(Bytes(3, 1), Bytes(2, 1), "c"), E2eSafetyNumber::computeNow(Bytes(2, 1), Bytes(3, 1), "c"));
}

TEST(E2eSafetyNumber, BothSidesShareTheContext) {
  EXPECT_EQ(E2eSafetyNumber::contextFor("u1", "u2"), E2eSafetyNumber::contextFor("u2", "u1"));
  const Bytes alice(32, 7), bob(32, 9);
  EXPECT_EQ(E2eSafetyNumber::computeNow(alice, bob, E2eSafetyNumber::contextFor("alice", "bob")),
            E2eSafetyNumber::computeNow(bob, alice, E2eSafetyNumber::contextFor("bob", "alice")));
}

}  // namespace
}  // namespace vantrel
