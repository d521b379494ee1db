// The album key as a link carries it, and the member blob.
#include "application/services/media/albums/gallery_album_crypto.h"

#include <gtest/gtest.h>

#include "application/core/media/gallery_album_link.h"
#include "application/e2e/crypto/e2e_crypto.h"
#include "platform/async/async.h"

namespace vantrel {
namespace {

// Checks that album key text decodes to exactly 32 bytes and that a member blob opens only with
// its own key and intact bytes. The decoded key feeds seal, whose blobs go back through open or
// openSync. Malformed text or framing must raise FormatError, while well-formed data that fails
// its tag must raise AuthenticationFailed.
const std::string kKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8";  // bytes 0..31, base64url

TEST(GalleryAlbumCrypto, PaddedLinkKey) {
  // A padded key stops at "=" and decodes padded again.
  auto padded = GalleryAlbumLink::tryParse("https://x/a/P?t=1#k=" + kKey + "=");
  // Stops here on a failed parse, since the next line dereferences the optional.
  ASSERT_TRUE(padded);
  EXPECT_EQ(GalleryAlbumCrypto::keyFromUrl(padded->keyText).size(), 32u);
}

TEST(GalleryAlbumCrypto, KeysAndBlobs) {
  using GalleryAlbumCrypto::Bytes;
  const Bytes key = GalleryAlbumCrypto::keyFromUrl(kKey);
  ASSERT_EQ(key.size(), 32u);
  EXPECT_EQ(key[31], 31);
  const Bytes k31(31, 1), k33(33, 1);
  for (const auto& bad : {e2ecrypto::base64UrlEncode(k31), e2ecrypto::base64UrlEncode(k33)}) {
    try {
      GalleryAlbumCrypto::keyFromUrl(bad);
      // Reached only when nothing was thrown; without it a decoder that accepts 31 or 33 bytes
      // would pass unnoticed.
      ADD_FAILURE() << bad;
    } catch (const GalleryAlbumCrypto::FormatError& e) {
      EXPECT_STREQ(e.what(), "Album key must be 32 bytes");
    }
  }
  EXPECT_THROW(GalleryAlbumCrypto::keyFromUrl("abcde"), GalleryAlbumCrypto::FormatError);  // length % 4 == 1

  const Bytes plain = {'m', 'e', 'm', 'b', 'e', 'r'};
  for (std::size_t nonceLen : {12u, 16u}) {
    // Open gets no nonce length, so it has to come from the blob itself.
    const Bytes blob = GalleryAlbumCrypto::seal(plain, key, Bytes(nonceLen, 7));
    EXPECT_EQ(platform::blockOn(GalleryAlbumCrypto::open(blob, key)), plain) << nonceLen;
  }
  const Bytes blob = GalleryAlbumCrypto::seal(plain, key, Bytes(12, 7));
  Bytes flipped = blob;
  flipped.back() ^= 1;
  EXPECT_THROW(GalleryAlbumCrypto::openSync(flipped, key), e2ecrypto::AuthenticationFailed);
  // This key has the right length, so the refusal has to come from the tag.
  EXPECT_THROW(GalleryAlbumCrypto::openSync(blob, Bytes(32, 9)), e2ecrypto::AuthenticationFailed);
  for (const Bytes& bad : {Bytes{}, Bytes{2, 12}}) {
    try {
      GalleryAlbumCrypto::openSync(bad, key);
      ADD_FAILURE();
    } catch (const GalleryAlbumCrypto::FormatError& e) {
      EXPECT_STREQ(e.what(), "Unknown gallery blob");
    }
  }
  EXPECT_THROW(GalleryAlbumCrypto::openSync(Bytes{1}, key), std::out_of_range);
  // A shortened tag (4 of its 16 bytes) is refused rather than checked with fewer bits.
  Bytes shortTag = {1, 12};
  // Blob layout with a 12-byte nonce: 1, nonce length, nonce at 2 to 13, tag length at 14, tag at
  // 15 to 30, ciphertext from 31.
  shortTag.insert(shortTag.end(), blob.begin() + 2, blob.begin() + 14);
  shortTag.push_back(4);
  shortTag.insert(shortTag.end(), blob.begin() + 15, blob.begin() + 19);
  shortTag.insert(shortTag.end(), blob.begin() + 31, blob.end());
  EXPECT_THROW(GalleryAlbumCrypto::openSync(shortTag, key), GalleryAlbumCrypto::FormatError);
}

}  // namespace
}  // namespace vantrel
