// A camera JPEG shows first at its drawn size and takes its zoom picture after: the page draws
// the first look pixel for pixel, a zoom made before the zoom picture draws from the first look,
// and the zoom picture keeps that zoom; in the gallery the page ends with the zoom picture at
// the decode width and still draws the first look's fitted copy unzoomed.
#include "tests/application/screens/media_viewer/media_viewer_fixture.h"

#include "application/core/media_viewer/gallery_rules.h"
#include "application/screens/media_viewer/gallery_picture_decode.h"

using namespace vantrel;
using namespace testsupport::mediaviewer;
using testsupport::pumpUntilDone;

namespace {

namespace fs = std::filesystem;

class GalleryFirstLookTest : public MediaViewerTest {};
class GalleryFirstLookViewTest : public testsupport::GuiTest {};

// Red on the left half, blue on the right.
void writeFirstLookJpeg(const fs::path& path, int w, int h) {
  auto p = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, w, h);
  guint8* px = p->get_pixels();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      guint8* at = px + y * p->get_rowstride() + x * 3;
      at[0] = x < w / 2 ? 220 : 30;
      at[1] = 40;
      at[2] = x < w / 2 ? 30 : 220;
    }
  p->save(path.string(), "jpeg");
}

TEST_F(GalleryFirstLookViewTest, AZoomBeforeTheZoomPictureArrivesDrawsTheFirstLookAndIsKept) {
  testsupport::TempDir dir;
  const fs::path photo = dir.path() / "camera.jpg";
  writeFirstLookJpeg(photo, 4032, 3024);
  GalleryImageView view;
  window_->add(view);
  window_->show_all();
  ASSERT_TRUE(testsupport::pumpUntilPainted(view));
  const int W = view.get_allocated_width(), H = view.get_allocated_height();
  const GalleryPageFit page{double(W), double(H), view.get_scale_factor(), galleryDecodeWidth(view.get_scale_factor(), W, true)};
  auto look = galleryFirstLook(photo.string(), page);
  ASSERT_TRUE(look.needsZoomPicture);
  view.setPicture({}, std::move(look.surfaces));
  ASSERT_TRUE(testsupport::pumpUntilPainted(view));
  EXPECT_TRUE(view.showsPicture());
  EXPECT_FALSE(view.hasPicture());
  EXPECT_TRUE(view.drewFitted()) << "the first look is its page's size";
  EXPECT_TRUE(near(testsupport::drawnPixel(view, W / 2 - 40, H / 2), 220, 40, 30));
  EXPECT_TRUE(near(testsupport::drawnPixel(view, W / 2 + 40, H / 2), 30, 40, 220));

  view.setZoom(2);
  ASSERT_TRUE(testsupport::pumpUntilPainted(view));
  EXPECT_FALSE(view.drewFitted());
  EXPECT_TRUE(near(testsupport::drawnPixel(view, W / 2 - 40, H / 2), 220, 40, 30)) << "zoomed from the first look";
  EXPECT_TRUE(near(testsupport::drawnPixel(view, W / 2 + 40, H / 2), 30, 40, 220));

  auto zoom = galleryZoomPicture(photo.string(), page.decodeWidth);
  ASSERT_TRUE(zoom.picture);
  view.setZoomPicture(Glib::wrap(GDK_PIXBUF(g_object_ref(zoom.picture.get()))), zoom.full);
  EXPECT_DOUBLE_EQ(view.zoom(), 2) << "the zoom picture keeps the zoom";
  ASSERT_TRUE(testsupport::pumpUntilPainted(view));
  EXPECT_TRUE(near(testsupport::drawnPixel(view, W / 2 + 40, H / 2), 30, 40, 220));
  view.resetZoom();
  ASSERT_TRUE(testsupport::pumpUntilPainted(view));
  EXPECT_TRUE(view.drewFitted()) << "unzoomed, the first look's fitted copy still draws";
  window_->remove();
}

TEST_F(GalleryFirstLookTest, InTheGalleryACameraJpegEndsWithItsZoomPictureAndDrawsItsFittedCopy) {
  const fs::path photo = dir_.path() / "camera.jpg";
  writeFirstLookJpeg(photo, 4032, 3024);
  auto item = localImage("c", photo);
  item.media.mimeType = "image/jpeg";
  auto* g = openGallery({item}, 0);
  ASSERT_TRUE(g);
  ASSERT_TRUE(pumpUntilDone([&] { return g->pictureShown(); }));
  EXPECT_TRUE(g->pictureDrawn());
  auto& view = g->imageView();
  EXPECT_EQ(view.picture()->get_width(), galleryDecodeWidth(g->get_scale_factor(), g->get_allocated_width(), true));
  ASSERT_TRUE(testsupport::pumpUntilPainted(view));
  EXPECT_TRUE(view.drewFitted());
  const int W = view.get_allocated_width(), H = view.get_allocated_height();
  EXPECT_TRUE(near(testsupport::drawnPixel(view, W / 2 - 40, H / 2), 220, 40, 30));
  EXPECT_TRUE(near(testsupport::drawnPixel(view, W / 2 + 40, H / 2), 30, 40, 220));
  g->close();
}

}  // namespace
