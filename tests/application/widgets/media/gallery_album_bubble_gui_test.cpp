// The album bubble: the count, the fan of embedded covers, the tap, and the cover cache.
#include "application/widgets/media/gallery_album_bubble.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "support/gui_helpers.h"

using namespace vantrel;

namespace {

// Returns a solid 240 by 160 JPEG as base64 text, the form in which an album message embeds its
// covers. The JPEG buffer and the base64 text are separate GLib allocations, and each is freed.
std::string coverJpeg(guint32 rgba) {
  GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 240, 160);
  gdk_pixbuf_fill(p, rgba);
  gchar* buf = nullptr;
  gsize len = 0;
  gdk_pixbuf_save_to_buffer(p, &buf, &len, "jpeg", nullptr, nullptr);
  gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(buf), len);
  std::string out(b64);
  g_free(b64);
  g_free(buf);
  g_object_unref(p);
  return out;
}

Message albumMessage(const std::string& id, std::int64_t count, std::vector<std::string> covers) {
  Message m;
  m.id = "m_" + id;
  m.type = "galleryAlbum";
  GalleryAlbumRef ref;
  ref.albumId = id;
  ref.count = count;
  ref.coverJpegs = std::move(covers);
  m.galleryAlbum = ref;
  return m;
}

class GalleryAlbumBubbleTest : public testsupport::GuiTest {};

TEST_F(GalleryAlbumBubbleTest, DrawsTheFanAndOpensTheAlbum) {
  EXPECT_EQ(GalleryAlbumBubble::countText(1), "1 Photo");
  EXPECT_EQ(GalleryAlbumBubble::countText(2), "2 Photos");
  std::optional<std::string> opened;
  // The broken middle cover is skipped without losing the ones around it: two pictures remain of
  // three, while the label still shows the message's own count of 3.
  GalleryAlbumBubble bubble(albumMessage("A1", 3, {coverJpeg(0xd05050ff), "%%% not base64", coverJpeg(0x5090d0ff)}),
                            "c1", [&](const GalleryAlbumRef& ref, const std::string& conv) { opened = ref.albumId + "@" + conv; });
  EXPECT_FALSE(bubble.drawsNothing());
  EXPECT_EQ(bubble.countLabel().get_text(), "3 Photos");
  EXPECT_EQ(GalleryAlbumBubble::coverImages(*albumMessage("A1", 3, {coverJpeg(0xd05050ff), "%%% not base64", coverJpeg(0x5090d0ff)}).galleryAlbum).size(), 2u);
  window_->add(bubble);
  window_->set_default_size(240, 200);
  window_->show_all();
  testsupport::screenshot(*window_, "gallery_album_bubble", "media");
  // The callback runs inside activate(), so its result can be checked without running the main
  // loop.
  bubble.activate();
  EXPECT_EQ(opened, "A1@c1");
  // The bubble lives on the stack, so it is taken out of the window that outlasts it.
  window_->remove();

  GalleryAlbumBubble empty(albumMessage("E", 0, {}), "c1", nullptr);
  EXPECT_TRUE(empty.drawsNothing());
  // A bubble draws nothing only when both count and covers are missing; one cover is enough to
  // show it, even with a count of 0.
  GalleryAlbumBubble zeroWithCover(albumMessage("Z", 0, {coverJpeg(0x50d050ff)}), "c1", nullptr);
  EXPECT_FALSE(zeroWithCover.drawsNothing());
  EXPECT_EQ(zeroWithCover.countLabel().get_text(), "0 Photos");
}

TEST_F(GalleryAlbumBubbleTest, TheCoverCacheKeepsTheLast49Albums) {
  const std::string cover = coverJpeg(0x808080ff);
  auto ref = [&](int i) { return *albumMessage("cache" + std::to_string(i), 1, {cover}).galleryAlbum; };
  // Fifty albums are one more than fits, so album 0 drops out. Decoding it again then pushes out
  // album 1, the oldest left; asking coverCacheHolds about album 1 in between did not renew it.
  for (int i = 0; i < 50; ++i) GalleryAlbumBubble::coverImages(ref(i));
  EXPECT_EQ(GalleryAlbumBubble::coverCacheSize(), 49u);
  EXPECT_FALSE(GalleryAlbumBubble::coverCacheHolds(ref(0)));
  EXPECT_TRUE(GalleryAlbumBubble::coverCacheHolds(ref(1)));
  GalleryAlbumBubble::coverImages(ref(0));  // decoded anew
  EXPECT_TRUE(GalleryAlbumBubble::coverCacheHolds(ref(0)));
  EXPECT_FALSE(GalleryAlbumBubble::coverCacheHolds(ref(1)));
}

}  // namespace
