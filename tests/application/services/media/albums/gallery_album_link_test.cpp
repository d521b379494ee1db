// Album links in both forms, the key text and the member blob.
#include "application/services/media/albums/gallery_album_link.h"

#include <gtest/gtest.h>

#include "application/e2e/crypto/e2e_crypto.h"
#include "application/services/media/albums/gallery_album_crypto.h"
#include "platform/async/async.h"

namespace vantrel {
namespace {

// Runs shared text through GalleryAlbumLink::tryParse and compares every field of the result, then
// checks the chat label built from a title. The key text a link yields is also decoded by
// GalleryAlbumCrypto::keyFromUrl, which ties the parser to the crypto. The last test seals and
// opens a member blob with that key and checks which error each kind of damage raises.
const std::string kKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8";  // bytes 0..31, base64url

TEST(GalleryAlbumLink, Parses) {
  struct Case {
    std::string text;
    // Empty means the text must be refused. Fields run in the order id, token, key text, title,
    // count; an unreadable count such as "many" empties just that field, while a missing or empty
    // token refuses the link.
    std::optional<GalleryAlbumLink> expected;
  } cases[] = {
      {"look at this https://albums.example/a/Ab12?t=tok&title=Summer%20trip&n=12#k=" + kKey + " nice",
       GalleryAlbumLink{"Ab12", "tok", kKey, "Summer trip", 12}},
      {"https://x/a/Q1?token=t2#k=" + kKey, GalleryAlbumLink{"Q1", "t2", kKey, std::nullopt, std::nullopt}},
      {"https://x/a/Q1?t=t1&k=querykey", GalleryAlbumLink{"Q1", "t1", "querykey", std::nullopt, std::nullopt}},
      {"https://x/a/Q1?t=t1&k=querykey#k=fragkey", GalleryAlbumLink{"Q1", "t1", "fragkey", std::nullopt, std::nullopt}},
      {"https://x/a/Q1?t=t1&n=many#k=" + kKey, GalleryAlbumLink{"Q1", "t1", kKey, std::nullopt, std::nullopt}},
      {"https://x/a/Q1?t=a+b#k=" + kKey, GalleryAlbumLink{"Q1", "a b", kKey, std::nullopt, std::nullopt}},
      // No token in the https form: the deep link that follows is read instead.
      {"https://x/a/Q1#k=" + kKey + " vantrel://gallery-album?id=D1&t=dt&k=dk",
       GalleryAlbumLink{"D1", "dt", "dk", std::nullopt, std::nullopt}},
      {"vantrel://gallery-album?id=D1&t=dt&k=dk https://x/a/H1?t=ht#k=hk", GalleryAlbumLink{"H1", "ht", "hk", std::nullopt, std::nullopt}},
      {"vantrel://gallery-album?id=D1&t=dt&k=dk&title=Hi&n=3", GalleryAlbumLink{"D1", "dt", "dk", "Hi", 3}},
      {"vantrel://gallery-album?id=D1&t=&k=dk", std::nullopt},
      {"vantrel://gallery-album?id=D1&k=dk", std::nullopt},
      {"https://x/a/Q1", std::nullopt},
      {"   ", std::nullopt},
  };
  // The table also fixes precedence: a fragment key beats a query key, so "fragkey" wins over
  // "querykey", and a usable https link beats a deep link even when it comes later in the text.
  for (const auto& c : cases) EXPECT_EQ(GalleryAlbumLink::tryParse(c.text), c.expected) << c.text;
  // A padded key stops at "=" and decodes padded again.
  auto padded = GalleryAlbumLink::tryParse("https://x/a/P?t=1#k=" + kKey + "=");
  ASSERT_TRUE(padded);
  EXPECT_EQ(GalleryAlbumCrypto::keyFromUrl(padded->keyText).size(), 32u);
}

TEST(GalleryAlbumLink, ShareLabel) {
  GalleryAlbumLink link{"a", "t", "k", std::nullopt, std::nullopt};
  EXPECT_EQ(link.sharePreviewLabel(), "Gallery share to chat");
  link.title = "   ";
  // A blank title counts as no title; otherwise the label would start with bare spaces.
  EXPECT_EQ(link.sharePreviewLabel(), "Gallery share to chat");
  link.title = " Trip ";
  // The title is trimmed before it is joined, so " Trip " adds no doubled space.
  EXPECT_EQ(link.sharePreviewLabel(), "Trip gallery share to chat");
}

TEST(GalleryAlbumCrypto, KeysAndBlobs) {
  using GalleryAlbumCrypto::Bytes;
  const Bytes key = GalleryAlbumCrypto::keyFromUrl(kKey);
  ASSERT_EQ(key.size(), 32u);
  // Checks content as well as length: the last byte of the 0 to 31 run must be 31.
  EXPECT_EQ(key[31], 31);
  const Bytes k31(31, 1), k33(33, 1);
  for (const auto& bad : {e2ecrypto::base64UrlEncode(k31), e2ecrypto::base64UrlEncode(k33)}) {
    try {
      GalleryAlbumCrypto::keyFromUrl(bad);
      ADD_FAILURE() << bad;
    } catch (const GalleryAlbumCrypto::FormatError& e) {
      EXPECT_STREQ(e.what(), "Album key must be 32 bytes");
    }
  }
  // Five characters leave one over after a group of four, and its 6 bits cannot fill a byte.
  EXPECT_THROW(GalleryAlbumCrypto::keyFromUrl("abcde"), GalleryAlbumCrypto::FormatError);  // length % 4 == 1

  const Bytes plain = {'m', 'e', 'm', 'b', 'e', 'r'};
  for (std::size_t nonceLen : {12u, 16u}) {
    const Bytes blob = GalleryAlbumCrypto::seal(plain, key, Bytes(nonceLen, 7));
    EXPECT_EQ(platform::blockOn(GalleryAlbumCrypto::open(blob, key)), plain) << nonceLen;
  }
  const Bytes blob = GalleryAlbumCrypto::seal(plain, key, Bytes(12, 7));
  Bytes flipped = blob;
  // The ciphertext ends the blob, so this changes one ciphertext bit and leaves the framing
  // readable.
  flipped.back() ^= 1;
  EXPECT_THROW(GalleryAlbumCrypto::openSync(flipped, key), e2ecrypto::AuthenticationFailed);
  EXPECT_THROW(GalleryAlbumCrypto::openSync(blob, Bytes(32, 9)), e2ecrypto::AuthenticationFailed);
  // An empty blob and one whose first byte is 2 get the same message, so the first byte is judged
  // before anything after it.
  for (const Bytes& bad : {Bytes{}, Bytes{2, 12}}) {
    try {
      GalleryAlbumCrypto::openSync(bad, key);
      ADD_FAILURE();
    } catch (const GalleryAlbumCrypto::FormatError& e) {
      EXPECT_STREQ(e.what(), "Unknown gallery blob");
    }
  }
  // The leading 1 is accepted, then the read of the nonce length runs past the end, which gives a
  // different exception from an unknown first byte.
  EXPECT_THROW(GalleryAlbumCrypto::openSync(Bytes{1}, key), std::out_of_range);
  // A shortened tag (4 of its 16 bytes) is refused rather than checked with fewer bits.
  Bytes shortTag = {1, 12};
  shortTag.insert(shortTag.end(), blob.begin() + 2, blob.begin() + 14);
  shortTag.push_back(4);
  // Skips the old length byte at 14 and keeps tag bytes 15 to 18, so the declared length of 4
  // matches what follows and the refusal is about tag size, not broken framing.
  shortTag.insert(shortTag.end(), blob.begin() + 15, blob.begin() + 19);
  shortTag.insert(shortTag.end(), blob.begin() + 31, blob.end());
  EXPECT_THROW(GalleryAlbumCrypto::openSync(shortTag, key), GalleryAlbumCrypto::FormatError);
}

}  // namespace
}  // namespace vantrel
