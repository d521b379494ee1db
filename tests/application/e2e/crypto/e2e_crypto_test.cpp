// Standard vectors: RFC 7748 (X25519), the GCM specification's AES-256 cases (as NIST's
// validation suite carries them) and FIPS 180 (SHA-256/512).
#include "application/e2e/crypto/e2e_crypto.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::e2ecrypto {
namespace {

// Reads two digits per byte, so "0a" gives 10. Writing the bound as i + 1 < size keeps an empty
// string from wrapping below zero, and it yields no bytes, which the vectors use for absent
// fields. A last odd digit is ignored.
Bytes hex(std::string_view s) {
  Bytes out;
  for (size_t i = 0; i + 1 < s.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(std::string(s.substr(i, 2)), nullptr, 16)));
  return out;
}

// Writes the high half of each byte first, in lower case, so the expected strings must be lower
// case as well.
std::string toHex(const Bytes& b) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (uint8_t c : b) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(E2eCryptoX25519, Rfc7748ScalarMultiplicationVector) {
  // Section 5.2, first vector: the scalar times the u-coordinate.
  const Bytes scalar = hex("a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4");
  const Bytes u = hex("e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c");
  // The scalar is passed in unclamped: its first byte a5 has low bits set that X25519 clears, and
  // its last byte c4 becomes 44. The result only matches if the clamping happens inside the call.
  EXPECT_EQ(toHex(x25519SharedSecret(scalar, u)), "c3d89ff37636754fb20b47e211fff5dc8f71966b81e11e294310588b2e537259");
}

TEST(E2eCryptoX25519, Rfc7748DiffieHellmanBothSidesAgree) {
  // Section 6.1.
  const auto alice = x25519FromSeed(hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a"));
  const auto bob = x25519FromSeed(hex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb"));
  EXPECT_EQ(toHex(alice.publicKey), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
  EXPECT_EQ(toHex(bob.publicKey), "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
  // Both sides are held to the published secret and not just to each other, since two equal but
  // wrong results would also agree.
  const std::string shared = "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";
  EXPECT_EQ(toHex(x25519SharedSecret(alice.privateKey, bob.publicKey)), shared);
  EXPECT_EQ(toHex(x25519SharedSecret(bob.privateKey, alice.publicKey)), shared);
}

TEST(E2eCryptoX25519, RefusesWrongLengthsAndSmallOrderPoints) {
  const auto pair = x25519Generate();
  EXPECT_EQ(pair.privateKey.size(), 32u);
  EXPECT_THROW(x25519FromSeed(Bytes(31)), std::invalid_argument);
  // Key agreement takes exactly 32 bytes, even where the extra one is a leading 0x05. Removing
  // that prefix is the work of normalizeX25519PublicKeyBytes.
  EXPECT_THROW(x25519SharedSecret(pair.privateKey, Bytes(33, 5)), std::invalid_argument);
  // The all-zero point gives an all-zero secret, which key agreement refuses.
  EXPECT_THROW(x25519SharedSecret(pair.privateKey, Bytes(32, 0)), std::runtime_error);
}

// One vector, with all values but the name as hex text and "" for no bytes. Cipher and tag are
// kept apart so that both the joined and the detached form can be built from them.
struct GcmCase {
  const char* name;
  const char* key;
  const char* iv;
  const char* plain;
  const char* aad;
  const char* cipher;
  const char* tag;
};

constexpr const char* kKey15 = "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308";
// Later tests take the entry at index 2, case15, for its 64 bytes of plaintext and lack of
// associated data. Keep its place when adding cases. Case16 covers associated data and a plaintext
// of 60 bytes, which does not fill its last block.
const GcmCase kGcmCases[] = {
    {"case13", "0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000", "", "",
     "", "530f8afbc74536b9a963b4f1c4cb738b"},
    {"case14", "0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000",
     "00000000000000000000000000000000", "", "cea7403d4d606b6e074ec5d3baf39d18", "d0d1c8a799996bf0265b98b5d48ab919"},
    {"case15", kKey15, "cafebabefacedbaddecaf888",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255",
     "",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad",
     "b094dac5d93471bdec1a502270e3cc6c"},
    {"case16", kKey15, "cafebabefacedbaddecaf888",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39",
     "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662",
     "76fc6ece0f4e1768cddf8853bb2d551b"},
};

TEST(E2eCryptoAesGcm, StandardVectorsSealAndOpen) {
  for (const auto& c : kGcmCases) {
    SCOPED_TRACE(c.name);
    const Bytes key = hex(c.key), iv = hex(c.iv), plain = hex(c.plain), aad = hex(c.aad);
    const Bytes sealed = aesGcmSeal(key, iv, plain.data(), plain.size(), aad);
    // Sealed output is the ciphertext followed by the 16-byte tag. Case13 has no plaintext, so its
    // output is the tag alone, and case14 gives 16 + 16 = 32 bytes.
    EXPECT_EQ(toHex(sealed), std::string(c.cipher) + c.tag);
    EXPECT_EQ(aesGcmOpen(key, iv, sealed.data(), sealed.size(), aad), plain);
    EXPECT_EQ(aesGcmOpenDetached(key, iv, hex(c.cipher), hex(c.tag), aad), plain);
  }
}

TEST(E2eCryptoAesGcm, TruncatedTagNeverOpens) {
  const auto& c = kGcmCases[2];
  const Bytes key = hex(c.key), iv = hex(c.iv), cipher = hex(c.cipher);
  Bytes tag = hex(c.tag);
  for (size_t len : {0u, 4u, 8u, 12u, 15u}) {
    SCOPED_TRACE(len);
    const Bytes shortTag(tag.begin(), tag.begin() + static_cast<long>(len));
    // GCM as a standard also allows some shorter tags, 12 and 15 bytes among them, but a shorter
    // tag is easier to forge. Here the length alone is refused, as a wrong argument and not as a
    // failed authentication.
    EXPECT_THROW(aesGcmOpenDetached(key, iv, cipher, shortTag), std::invalid_argument);
    // Glued to the ciphertext, a short tag shifts the split and fails authentication.
    Bytes sealed = cipher;
    sealed.insert(sealed.end(), shortTag.begin(), shortTag.end());
    // With 15 tag bytes the input is 64 + 15 = 79 long. The last 16 are read as the tag, so it
    // begins with a ciphertext byte and only 63 bytes remain as ciphertext.
    EXPECT_ANY_THROW(aesGcmOpen(key, iv, sealed));
  }
}

TEST(E2eCryptoAesGcm, AlteredInputsFailAuthentication) {
  const auto& c = kGcmCases[2];
  const Bytes key = hex(c.key), iv = hex(c.iv);
  const Bytes sealed = hex(std::string(c.cipher) + c.tag);
  Bytes flipped = sealed;
  // A single changed ciphertext bit must be enough to refuse the whole message.
  flipped[3] ^= 1;
  EXPECT_THROW(aesGcmOpen(key, iv, flipped), AuthenticationFailed);
  Bytes otherIv = iv;
  otherIv[0] ^= 1;
  EXPECT_THROW(aesGcmOpen(key, otherIv, sealed), AuthenticationFailed);
  try {
    aesGcmOpen(key, otherIv, sealed);
  } catch (const AuthenticationFailed& e) {
    // The wording is pinned along with the type, so changing the exception's text breaks this
    // test.
    EXPECT_NE(std::string(e.what()).find("wrong message authentication code"), std::string::npos);
  }
}

TEST(E2eCryptoAesGcm, RefusesOtherNonceAndKeyLengths) {
  const Bytes key(32, 1), plain = text("hi");
  // GCM can work with other nonce lengths, but only 12 bytes are accepted here. The 16-byte key in
  // the next check would be valid for AES-128 and is refused too.
  for (size_t n : {0u, 8u, 11u, 13u, 16u}) EXPECT_THROW(aesGcmSeal(key, Bytes(n), plain), std::invalid_argument);
  EXPECT_THROW(aesGcmSeal(Bytes(16), Bytes(12), plain), std::invalid_argument);
  EXPECT_THROW(aesGcmOpen(key, Bytes(16), Bytes(32)), std::invalid_argument);
  // Fifteen bytes cannot even hold a tag, so there is nothing to split or authenticate.
  EXPECT_THROW(aesGcmOpen(key, Bytes(12), Bytes(15)), std::invalid_argument);
}

TEST(E2eCryptoAesGcm, StreamMatchesOneShotOverChunks) {
  const auto& c = kGcmCases[2];
  const Bytes key = hex(c.key), iv = hex(c.iv), plain = hex(c.plain);
  AesGcmStream enc(AesGcmStream::Mode::encrypt, key, iv);
  Bytes out(plain.size());
  // Seven is not a multiple of the 16-byte block, so the second update has to go on in the middle
  // of a block. Output is as long as input, which is why the same offset of 7 serves both buffers.
  enc.update(plain.data(), 7, out.data());
  enc.update(plain.data() + 7, plain.size() - 7, out.data() + 7);
  EXPECT_EQ(toHex(out), c.cipher);
  EXPECT_EQ(toHex(enc.finishEncrypt()), c.tag);

  AesGcmStream dec(AesGcmStream::Mode::decrypt, key, iv);
  Bytes back(out.size());
  // Decrypted bytes are written out before the tag has been seen. They count as authentic only
  // after finishDecrypt returns without throwing.
  dec.update(out.data(), out.size(), back.data());
  EXPECT_NO_THROW(dec.finishDecrypt(hex(c.tag)));
  EXPECT_EQ(back, plain);
  AesGcmStream bad(AesGcmStream::Mode::decrypt, key, iv);
  bad.update(out.data(), out.size(), back.data());
  Bytes wrong = hex(c.tag);
  // The change is in the last of the 16 tag bytes, so a comparison that stopped early would miss
  // it.
  wrong[15] ^= 0x80;
  EXPECT_THROW(bad.finishDecrypt(wrong), AuthenticationFailed);
  AesGcmStream shortTag(AesGcmStream::Mode::decrypt, key, iv);
  EXPECT_THROW(shortTag.finishDecrypt(Bytes(12)), std::invalid_argument);
}

TEST(E2eCryptoDigest, Fips180Vectors) {
  // An empty vector may have a null data pointer, and hashing it must still give the digest of the
  // empty message.
  EXPECT_EQ(toHex(sha256(text(""))), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(toHex(sha256(text("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(toHex(sha512(text(""))),
            "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e");
  EXPECT_EQ(toHex(sha512(text("abc"))),
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
}

TEST(E2eCryptoBase64, StandardAndUrlSafeRoundTrip) {
  // The first three bytes split into the six-bit values 62, 63, 62, 63, the two places where the
  // alphabets differ. The remaining two bytes force one padding character.
  const Bytes b = {0xfb, 0xff, 0xbf, 0x00, 0x10};
  EXPECT_EQ(base64Encode(b), "+/+/ABA=");
  EXPECT_EQ(base64UrlEncode(b), "-_-_ABA=");
  EXPECT_EQ(base64Decode("+/+/ABA="), b);
  EXPECT_EQ(base64Decode("-_-_ABA="), b);
  EXPECT_EQ(base64Decode("-_-_ABA"), b);
  // Padding may be left out altogether, as above, but not be wrong: "ab=" has one sign where two
  // belong, and "ab=c" goes on after it. A lone "a" carries six bits, less than a byte.
  for (const char* bad : {"a", "ab$=", "abc===", "ab=c", "ab=", "a==="}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(base64Decode(bad), FormatError);
  }
}

TEST(E2eCryptoRandom, FreshBytesEachCall) {
  EXPECT_EQ(randomBytes(16).size(), 16u);
  // Two equal draws of 32 bytes have a chance of 1 in 2^256, so this comparison will not fail by
  // accident.
  EXPECT_NE(randomBytes(32), randomBytes(32));
  EXPECT_TRUE(randomBytes(0).empty());
}

}  // namespace
}  // namespace vantrel::e2ecrypto
