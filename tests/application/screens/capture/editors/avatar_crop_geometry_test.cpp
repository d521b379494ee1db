// The avatar frame's zoom and pan: scale bounds, the offset that keeps a zoomed-in picture over
// the whole frame and a zoomed-out one inside it, zooming about the pointer, and the "cover" fit.
#include <gtest/gtest.h>

#include "application/screens/capture/editors/avatar_crop_geometry.h"
#include "application/screens/capture/editors/avatar_crop_screen.h"

using namespace vantrel;

TEST(AvatarCropGeometry, PanKeepsThePictureOverOrInsideTheFrame) {
  struct Case {
    const char* what;
    AvatarCropView from;
    double dx, dy;
    AvatarCropView want;
  };
  // The numbers follow from a frame 300 wide. At scale 2 the picture is 600 wide, so its offset
  // may run from -300 to 0: -150 + 400 stops at 0 and -150 - 400 at -300. At scale 0.6 it is 180
  // wide and the offset runs from 0 to 120.
  const Case cases[] = {
      {"at scale 1 nothing moves", {1, 0, 0}, 40, -40, {1, 0, 0}},
      {"zoomed in, a drag moves up to the edge", {2, -150, -150}, 100, -100, {2, -50, -250}},
      {"zoomed in, a drag past the edge stops there", {2, -150, -150}, 400, -400, {2, 0, -300}},
      {"zoomed out, the picture stays inside", {0.6, 60, 60}, 100, -100, {0.6, 120, 0}},
  };
  for (const auto& c : cases) {
    const auto got = panAvatarView(c.from, c.dx, c.dy);
    EXPECT_DOUBLE_EQ(got.scale, c.want.scale) << c.what;
    EXPECT_DOUBLE_EQ(got.tx, c.want.tx) << c.what;
    EXPECT_DOUBLE_EQ(got.ty, c.want.ty) << c.what;
  }
}

TEST(AvatarCropGeometry, ZoomStaysWithinItsBoundsAboutThePointer) {
  // Doubling about the centre keeps the centre over the same picture point.
  auto v = zoomAvatarView({}, 2, 150, 150);
  EXPECT_DOUBLE_EQ(v.scale, 2);
  // The point under the pointer stays put: 150 - 2 * 150 = -150.
  EXPECT_DOUBLE_EQ(v.tx, -150);
  EXPECT_DOUBLE_EQ(v.ty, -150);
  EXPECT_DOUBLE_EQ(zoomAvatarView({}, 100, 150, 150).scale, kAvatarMaxScale);
  v = zoomAvatarView({}, 0.01, 150, 150);
  EXPECT_DOUBLE_EQ(v.scale, kAvatarMinScale);
  // At the smallest scale the picture is 180 of 300 wide, which leaves (300 - 180) / 2 = 60 on
  // each side.
  EXPECT_DOUBLE_EQ(v.tx, 60) << "zoomed out about the centre: an even margin";
  // Zooming in about a corner keeps that corner.
  v = zoomAvatarView({}, 3, 0, 0);
  EXPECT_DOUBLE_EQ(v.tx, 0);
  EXPECT_DOUBLE_EQ(v.ty, 0);
}

TEST(AvatarCropGeometry, CoverFillsTheSquareAndCentresTheRest) {
  // The shorter side decides the scale: 300 / 200 = 1.5 gives 600 x 300, and the extra width is
  // split as (300 - 600) / 2 = -150.
  const auto wide = avatarCoverRect(400, 200, 300);
  EXPECT_DOUBLE_EQ(wide.h, 300);
  EXPECT_DOUBLE_EQ(wide.w, 600);
  EXPECT_DOUBLE_EQ(wide.x, -150);
  EXPECT_DOUBLE_EQ(wide.y, 0);
  const auto tall = avatarCoverRect(100, 300, 300);
  EXPECT_DOUBLE_EQ(tall.w, 300);
  EXPECT_DOUBLE_EQ(tall.y, -300);
  // A picture without a size must not lead to a division by zero; it gets the square's own width.
  const auto none = avatarCoverRect(0, 0, 300);
  EXPECT_DOUBLE_EQ(none.w, 300);
}

TEST(AvatarCropGeometry, ZoomedOutTheMarginInsideTheCircleIsPartOfTheOutput) {
  GdkPixbuf* red = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 64, 64);
  gdk_pixbuf_fill(red, 0xFF0000FF);
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kAvatarOutputSide, kAvatarOutputSide);
  auto cr = Cairo::Context::create(surface);
  // The view is in units of the 300 frame while the output is 600 wide, so the margin of 60
  // becomes 120 pixels. That is why y = 40 is empty and y = 130 is already red.
  paintAvatarFrame(cr, red, zoomAvatarView({}, 0.6, 150, 150), kAvatarOutputSide);
  g_object_unref(red);
  // Cairo needs the flush before the pixels are read straight from memory.
  surface->flush();
  // ARGB32 is stored as native 32-bit words, so on a little-endian machine byte 2 is red and byte
  // 3 is alpha.
  auto at = [&](int x, int y) { return surface->get_data() + y * surface->get_stride() + x * 4; };
  EXPECT_EQ(at(300, 300)[2], 255) << "the picture in the middle";
  EXPECT_EQ(at(300, 300)[3], 255);
  EXPECT_EQ(at(300, 40)[3], 0) << "inside the circle, above the shrunken picture: empty";
  EXPECT_EQ(at(300, 130)[2], 255) << "the picture starts 20 % in";
  EXPECT_EQ(at(5, 5)[3], 0) << "outside the circle: nothing";
}
