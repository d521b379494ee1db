#include "application/screens/media_viewer/gallery_picture_decode.h"

#include <gtest/gtest.h>

#include "application/core/media_viewer/gallery_rules.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

// A picture red on its left half and blue on its right, so a decode at any size shows which
// half is where.
void writeHalvesPicture(const fs::path& path, int w, int h, const char* type) {
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
  guint8* px = gdk_pixbuf_get_pixels(pb);
  const int stride = gdk_pixbuf_get_rowstride(pb);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      guint8* p = px + y * stride + x * 3;
      const bool left = x < w / 2;
      p[0] = left ? 220 : 30;
      p[1] = 40;
      p[2] = left ? 30 : 220;
    }
  ASSERT_TRUE(gdk_pixbuf_save(pb, path.c_str(), type, nullptr, nullptr));
  g_object_unref(pb);
}

// The surface's pixel at a share of its width and height, as 0xRRGGBB.
guint32 firstLookPixel(const Cairo::RefPtr<Cairo::ImageSurface>& s, double fx, double fy) {
  s->flush();
  const int x = static_cast<int>(fx * s->get_width()), y = static_cast<int>(fy * s->get_height());
  return reinterpret_cast<const guint32*>(s->get_data() + y * s->get_stride())[x] & 0xFFFFFF;
}

bool reddish(guint32 c) { return ((c >> 16) & 0xFF) > 180 && (c & 0xFF) < 80; }
bool bluish(guint32 c) { return ((c >> 16) & 0xFF) < 80 && (c & 0xFF) > 180; }

// A JPEG at least twice its drawn size first decodes straight to that size (its zoom picture
// follows at the decode width); other formats, and JPEGs too small for libjpeg to halve, decode
// once at the decode width with both surfaces, as before.
TEST(GalleryPictureDecode, ALargeJpegFirstDecodesToItsDrawnSizeAndEverythingElseOnce) {
  testsupport::TempDir dir;
  struct Case {
    const char* name;
    const char* type;
    int w, h;
    double pageW, pageH;
    int scale;
    bool firstLookOnly;
    int fittedW, fittedH;  // device pixels
    int pictureW;          // of the picture held, or of the zoom picture that follows
  } cases[] = {
      {"camera.jpg", "jpeg", 4032, 3024, 1280, 720, 1, true, 960, 720, 1920},
      {"camera.png", "png", 4032, 3024, 1280, 720, 1, false, 960, 720, 1920},
      {"modest.jpg", "jpeg", 1500, 1000, 1280, 720, 1, false, 1080, 720, 1500},
      {"portrait.jpg", "jpeg", 3000, 4000, 1280, 720, 1, true, 540, 720, 1920},
      {"hidpi.jpg", "jpeg", 4032, 3024, 640, 360, 2, true, 960, 720, 1920},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir.path() / c.name;
    writeHalvesPicture(path, c.w, c.h, c.type);
    const vantrel::GalleryPageFit page{c.pageW, c.pageH, c.scale, vantrel::galleryDecodeWidth(c.scale, c.pageW, true)};
    const auto look = vantrel::galleryFirstLook(path.string(), page);
    ASSERT_TRUE(look.decoded());
    EXPECT_EQ(look.needsZoomPicture, c.firstLookOnly);
    EXPECT_EQ(!look.picture, c.firstLookOnly);
    EXPECT_EQ(!look.surfaces.full, c.firstLookOnly);
    ASSERT_TRUE(look.surfaces.fitted);
    EXPECT_NEAR(look.surfaces.fitted->get_width(), c.fittedW, 1);
    EXPECT_NEAR(look.surfaces.fitted->get_height(), c.fittedH, 1);
    double sx = 0, sy = 0;
    cairo_surface_get_device_scale(look.surfaces.fitted->cobj(), &sx, &sy);
    EXPECT_EQ(sx, c.scale);
    EXPECT_TRUE(reddish(firstLookPixel(look.surfaces.fitted, 0.25, 0.5)));
    EXPECT_TRUE(bluish(firstLookPixel(look.surfaces.fitted, 0.75, 0.5)));
    if (look.picture) {
      EXPECT_EQ(gdk_pixbuf_get_width(look.picture.get()), c.pictureW);
      continue;
    }
    const auto zoom = vantrel::galleryZoomPicture(path.string(), page.decodeWidth);
    ASSERT_TRUE(zoom.picture && zoom.full);
    EXPECT_EQ(gdk_pixbuf_get_width(zoom.picture.get()), c.pictureW);
    EXPECT_EQ(zoom.full->get_width(), c.pictureW);
    EXPECT_TRUE(bluish(firstLookPixel(zoom.full, 0.75, 0.5)));
  }
  const fs::path junk = dir.path() / "junk.jpg";
  std::FILE* f = std::fopen(junk.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fputs("not a picture", f);
  std::fclose(f);
  EXPECT_FALSE(vantrel::galleryFirstLook(junk.string(), {1280, 720, 1, 1920}).decoded());
}

}  // namespace
