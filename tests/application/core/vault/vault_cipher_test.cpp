// The vault's byte formats: single-shot payloads and the chunked "PVL2" file, byte by byte.
#include "application/core/vault/vault_cipher.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "application/core/common/base64.h"
#include "application/core/errors/app_errors.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace vantrel;

namespace {

std::string b64(const std::string& s) { return base64Encode(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

// Repeatable test bytes: byte i is (i * 131 + 7) mod 256, so they start 7, 138, 13. As 131 is odd,
// the sequence repeats after exactly 256 bytes, and 4194304 is a multiple of 256, so all full
// segments hold the same plaintext. A swap of two such segments therefore cannot be noticed from
// the opened content.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) & 0xff);
  return s;
}

// Reads four bytes, lowest first: 10 00 40 00 gives 0x400010, which is 4194320. The top byte is
// widened to unsigned before its shift, as a value of 128 or more would otherwise reach the sign
// bit of an int. The caller makes sure that at + 4 stays within the string.
uint32_t le32At(const std::string& s, size_t at) {
  return uint8_t(s[at]) | uint8_t(s[at + 1]) << 8 | uint8_t(s[at + 2]) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}

// GoogleTest builds a new fixture for each test, so each one gets its own random 32-byte key and
// an empty folder.
class VaultCipherTest : public ::testing::Test {
 protected:
  fs::path file(const std::string& name) const { return dir_.path() / name; }
  std::string key_ = vaultRandomBytes(32);
  testsupport::TempDir dir_;
};

// Covers no segment, one exactly full segment, and one byte more. Each segment costs 20 bytes
// beyond its plaintext: a 4-byte length and 16 bytes of sealing. For 4194305 bytes the lengths are
// 4194320 and 17, and the file has 8 + 4194305 + 40 = 4194353 bytes.
TEST_F(VaultCipherTest, ChunkedLayoutAtTheSegmentEdges) {
  struct Case {
    size_t plain;
    std::vector<uint32_t> lengths;
  };
  for (const Case& c : {Case{0, {}}, Case{4194304, {4194320}}, Case{4194305, {4194320, 17}}}) {
    SCOPED_TRACE(c.plain);
    const std::string plain = pattern(c.plain);
    testsupport::writeFile(file("src"), plain);
    const auto r = vaultEncryptFileSync(file("src"), file("enc"), key_);
    const std::string enc = testsupport::readFile(file("enc"));
    // The length 8 is given because the header holds zero bytes, at which a plain C string would
    // end. Its last four bytes are the segment size, lowest byte first: 0x400000, or 4194304.
    EXPECT_EQ(enc.substr(0, 8), std::string("PVL2\x00\x00\x40\x00", 8));
    EXPECT_EQ(enc.size(), 8 + c.plain + 20 * c.lengths.size());
    size_t at = 8;
    // Steps from one length field to the next; ending exactly at the file size shows that nothing
    // follows the last segment.
    for (uint32_t len : c.lengths) {
      EXPECT_EQ(le32At(enc, at), len);
      at += 4 + len;
    }
    EXPECT_EQ(at, enc.size());
    vaultDecryptFileSync(r.blobNonce, file("out"), file("enc"), key_);
    EXPECT_EQ(testsupport::readFile(file("out")), plain);
  }
}

// The segment index is added to the last four nonce bytes, read as a big-endian number modulo
// 2^32, and the first eight bytes never take a carry. From ff ff ff ff, index 1 gives 0 and index
// 2 gives 1; from 00 00 01 ff, index 1 carries within the counter to 00 00 02 00.
TEST_F(VaultCipherTest, SegmentNoncesCountBigEndianAndWrapAround) {
  const std::string base = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8) + std::string("\xff\xff\xff\xff", 4);
  const auto n0 = pvl2SegmentNonce(base, 0), n1 = pvl2SegmentNonce(base, 1), n2 = pvl2SegmentNonce(base, 2);
  EXPECT_EQ(std::string(n0.begin(), n0.end()), base);
  EXPECT_EQ(std::string(n1.begin(), n1.end()), base.substr(0, 8) + std::string(4, '\0'));
  EXPECT_EQ(std::string(n2.begin(), n2.end()), base.substr(0, 8) + std::string("\0\0\0\x01", 4));
  const std::string mid = std::string(8, 'a') + std::string("\x00\x00\x01\xff", 4);
  const auto m = pvl2SegmentNonce(mid, 1);
  EXPECT_EQ(std::string(m.begin() + 8, m.end()), std::string("\x00\x00\x02\x00", 4));

  // A file written from that base opens across the wrap.
  testsupport::writeFile(file("src"), pattern(4194305));
  // Passing the base fixes the otherwise unpredictable nonce, so the second of the two segments is
  // sealed with the counter already wrapped to 0.
  const auto r = vaultEncryptFileSync(file("src"), file("enc"), key_, base);
  EXPECT_EQ(r.blobNonce, b64(base));
  vaultDecryptFileSync(r.blobNonce, file("out"), file("enc"), key_);
  EXPECT_EQ(testsupport::readFile(file("out")), pattern(4194305));
}

TEST_F(VaultCipherTest, DamagedChunkedFilesFail) {
  // Three segments of 4 MiB, 4 MiB and 1 byte.
  testsupport::writeFile(file("src"), pattern(2 * 4194304 + 1));
  const auto r = vaultEncryptFileSync(file("src"), file("enc"), key_);
  const std::string enc = testsupport::readFile(file("enc"));
  // A full segment on disk: the length field and the sealed part, 4194324 bytes together. The
  // third segment takes only 4 + 17 bytes.
  const size_t seg = 4 + 4194320;
  const std::string s0 = enc.substr(8, seg), s1 = enc.substr(8 + seg, seg);
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;  // empty: the authentication error
  };
  std::string flipped = enc;
  // The changed byte lies in the second segment, beyond its length field. All lengths still parse,
  // so only authentication can notice it.
  flipped[8 + seg + 100] ^= 1;
  // The two cuts fall in the third segment: one leaves 2 of its 4 length bytes, the other 16 of
  // its 17 sealed bytes. A length of 16 would hold the sealing overhead and no plaintext, and is
  // refused even though all 16 bytes are there.
  const Case cases[] = {
      {"segments swapped", enc.substr(0, 8) + s1 + s0 + enc.substr(8 + 2 * seg), ""},
      {"a flipped byte", flipped, ""},
      {"cut inside a length", enc.substr(0, 8 + 2 * seg + 2), "Truncated PVL2 segment"},
      {"cut inside a sealed part", enc.substr(0, enc.size() - 1), "Truncated PVL2 ciphertext"},
      {"a length beyond the end", enc.substr(0, 8) + std::string("\xff\xff\xff\x7f", 4) + "x", "Truncated PVL2 ciphertext"},
      {"a length of 16", enc.substr(0, 8) + std::string("\x10\0\0\0", 4) + std::string(16, 'x'), "Invalid PVL2 segment length"},
      {"a segment size of 0", std::string("PVL2\0\0\0\0", 8), "Invalid PVL2 segment size"},
      {"a short header", "PVL2\x01", "Invalid PVL2 header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::writeFile(file("bad"), c.bytes);
    // Altered content and a broken structure must raise different types. Any type other than the
    // one caught below leaves the test body and fails the test.
    if (c.message.empty()) {
      EXPECT_THROW(vaultDecryptFileSync(r.blobNonce, file("out"), file("bad"), key_), VaultAuthError);
    } else {
      try {
        vaultDecryptFileSync(r.blobNonce, file("out"), file("bad"), key_);
        ADD_FAILURE() << "opened";
      } catch (const VaultFileDamaged& e) {
        EXPECT_EQ(e.message(), c.message);
      }
    }
  }
  // Wrong key, no nonce.
  EXPECT_THROW(vaultDecryptFileSync(r.blobNonce, file("out"), file("enc"), vaultRandomBytes(32)), VaultAuthError);
  try {
    vaultDecryptFileSync(std::nullopt, file("out"), file("enc"), key_);
    ADD_FAILURE();
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), "PVL2 blob requires blobNonce metadata");
  }
}

TEST_F(VaultCipherTest, SingleShotPayloadEdges) {
  // One byte of plaintext becomes 29, so the overhead is 28 bytes. Both shortened payloads below
  // are 28 bytes long, which leaves no room for content, while the flipped one keeps its length
  // and fails only at authentication.
  const std::string sealed = vaultEncryptSingleShot("z", key_);
  ASSERT_EQ(sealed.size(), 29u);
  EXPECT_EQ(vaultDecryptBytes(sealed, key_, std::nullopt), "z");
  try {
    vaultDecryptBytes(sealed.substr(0, 28), key_, std::nullopt);
    ADD_FAILURE();
  } catch (const VaultFileDamaged& e) {
    EXPECT_EQ(e.message(), "Invalid encrypted blob");
  }
  EXPECT_THROW(vaultDecryptBytes(sealed.substr(0, 12) + sealed.substr(13), key_, std::nullopt), StateError);
  std::string flipped = sealed;
  flipped[14] ^= 1;
  EXPECT_THROW(vaultDecryptBytes(flipped, key_, std::nullopt), VaultAuthError);
}

TEST_F(VaultCipherTest, WholeFilesInMemoryAndByDispatch) {
  // A chunked file handed over as bytes opens through a scratch folder that goes away.
  testsupport::writeFile(file("src"), pattern(4194305));
  const auto r = vaultEncryptFileSync(file("src"), file("enc"), key_);
  // Counted in a temporary folder of the test's own: other processes decrypt in the shared one.
  const fs::path tmp = file("tmp");
  fs::create_directory(tmp);
  const char* previousTmp = g_getenv("TMPDIR");
  // The value is copied because GLib may overwrite the string from g_getenv on the next g_setenv.
  // The pointer is still used later to tell an unset variable from an empty one.
  const std::string restoreTmp = previousTmp ? previousTmp : "";
  g_setenv("TMPDIR", tmp.c_str(), TRUE);
  auto scratch = [&tmp] {
    int n = 0;
    // rfind with position 0 can match only at the start of the name, so this counts the entries
    // with that prefix.
    for (const auto& e : fs::directory_iterator(tmp)) n += e.path().filename().string().rfind("pvl2_dec_", 0) == 0;
    return n;
  };
  EXPECT_EQ(vaultDecryptBytes(testsupport::readFile(file("enc")), key_, r.blobNonce), pattern(4194305));
  EXPECT_EQ(scratch(), 0);
  if (previousTmp)
    g_setenv("TMPDIR", restoreTmp.c_str(), TRUE);
  else
    g_unsetenv("TMPDIR");
  EXPECT_THROW(vaultDecryptBytes(testsupport::readFile(file("enc")), key_, std::nullopt), StateError);
  // A single-shot payload on disk goes through the file reader too, nonce or not.
  testsupport::writeFile(file("single"), vaultEncryptSingleShot("hello", key_));
  vaultDecryptFileSync(std::nullopt, file("out"), file("single"), key_);
  EXPECT_EQ(testsupport::readFile(file("out")), "hello");
  // Three bytes are too few for the magic, and whatever follows the four is not looked at: a match
  // does not mean a valid header.
  EXPECT_FALSE(payloadIsPvl2("PVL"));
  EXPECT_TRUE(payloadIsPvl2("PVL2anything"));
  // A failed writer leaves no output.
  EXPECT_ANY_THROW(vaultEncryptFileSync(file("missing").string(), file("enc2").string(), key_));
  EXPECT_FALSE(fs::exists(file("enc2")));
}

TEST_F(VaultCipherTest, ShortReadsAreRefused) {
  testsupport::writeFile(file("short"), "abc");
  const int fd = ::open(file("short").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // Asking for 0 bytes succeeds and leaves the read position at the start, so the next call still
  // finds all three bytes and reports them in its message.
  EXPECT_EQ(vaultReadExactBytes(fd, 0), "");
  try {
    vaultReadExactBytes(fd, 5);
    ADD_FAILURE();
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), "Short file read: expected 5 bytes, got 3");
  }
  ::close(fd);
}

}  // namespace
