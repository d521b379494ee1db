// Album links in both forms.
#include "application/core/media/gallery_album_link.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

const std::string kKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8";  // bytes 0..31, base64url

// The https form is tried first wherever it stands in the text, so in the case with both links H1
// wins although D1 comes earlier. Within one link the key in the fragment beats a k in the query.
// A count that is no number, such as n=many, leaves the count empty and does not spoil the link,
// while a missing or empty token does. Both %20 and + decode to a space.
TEST(GalleryAlbumLink, Parses) {
  struct Case {
    std::string text;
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
  // Whole optionals are compared, so a wrong field fails the case just as a wrongly accepted link
  // does.
  for (const auto& c : cases) EXPECT_EQ(GalleryAlbumLink::tryParse(c.text), c.expected) << c.text;
}

TEST(GalleryAlbumLink, ShareLabel) {
  GalleryAlbumLink link{"a", "t", "k", std::nullopt, std::nullopt};
  EXPECT_EQ(link.sharePreviewLabel(), "Gallery share to chat");
  // A title of blanks counts as no title, and a real one is trimmed before it leads the label.
  link.title = "   ";
  EXPECT_EQ(link.sharePreviewLabel(), "Gallery share to chat");
  link.title = " Trip ";
  EXPECT_EQ(link.sharePreviewLabel(), "Trip gallery share to chat");
}

}  // namespace
}  // namespace vantrel
