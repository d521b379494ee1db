// The crop frame: which handle a touch picks, the drag steps' clamps and the pixels a frame cuts.
#include <gtest/gtest.h>

#include "application/screens/capture/editors/image_crop_rules.h"

using namespace vantrel;

namespace {
// A 400 x 400 image rectangle at (32, 32); the frame covers the whole image.
const MediaRect kImage{32, 32, 400, 400};
}  // namespace

TEST(ImageCropRules, ATouchPicksTheNearestHandleWithinReach) {
  const CropRect whole;
  struct Case {
    const char* what;
    MediaPoint at;
    std::optional<CropDrag> want;
  };
  const Case cases[] = {
      {"on the corner", {32, 32}, CropDrag::topLeft},
      {"inside, far from every handle", {232 + 60, 232 + 60}, CropDrag::move},
      {"6 px outside, far from the handles", {432 + 6, 132}, CropDrag::move},
      {"9 px outside", {432 + 9, 132}, std::nullopt},
      {"the right edge's middle", {440, 232}, CropDrag::right},
      {"the bottom-right corner", {430, 430}, CropDrag::bottomRight},
  };
  for (const auto& c : cases) EXPECT_EQ(pickCropDrag(whole, kImage, c.at), c.want) << c.what;
  // A frame of 0.1 x 0.1: its top-left corner and the top's middle are 20 px apart. Midway the
  // corner wins the tie; a pixel nearer the middle, the top edge; 30 px from the corner and
  // about 20 from the middle, the top edge too.
  const CropRect small{0.5, 0.5, 0.6, 0.6};  // on screen (232, 232) .. (272, 272)
  EXPECT_EQ(pickCropDrag(small, kImage, {242, 232}), CropDrag::topLeft);
  EXPECT_EQ(pickCropDrag(small, kImage, {243, 232}), CropDrag::top);
  EXPECT_EQ(pickCropDrag(small, kImage, {257.5, 216.7}), CropDrag::top);
}

TEST(ImageCropRules, DragStepsKeepTheFrameInsideAndAtLeastFivePercent) {
  struct Case {
    const char* what;
    CropRect from;
    CropDrag drag;
    double dx, dy;
    CropRect want;
  };
  const Case cases[] = {
      {"left edge in", {}, CropDrag::left, 100, 0, {0.25, 0, 1, 1}},
      {"left edge past the right one", {}, CropDrag::left, 1000, 0, {0.95, 0, 1, 1}},
      {"right edge past the left one", {0.2, 0, 0.5, 1}, CropDrag::right, -1000, 0, {0.2, 0, 0.25, 1}},
      {"top edge out of the image", {0, 0.5, 1, 1}, CropDrag::top, 0, -1000, {0, 0, 1, 1}},
      {"bottom-left corner", {}, CropDrag::bottomLeft, 40, -40, {0.1, 0, 1, 0.9}},
      {"top-right corner", {}, CropDrag::topRight, -40, 40, {0, 0.1, 0.9, 1}},
      {"moving against the border keeps the size", {0.2, 0.2, 0.6, 0.6}, CropDrag::move, 1000, -1000,
       {0.6, 0, 1, 0.4}},
  };
  for (const auto& c : cases) {
    const auto got = applyCropDrag(c.from, c.drag, c.dx, c.dy, kImage);
    EXPECT_NEAR(got.left, c.want.left, 1e-9) << c.what;
    EXPECT_NEAR(got.top, c.want.top, 1e-9) << c.what;
    EXPECT_NEAR(got.right, c.want.right, 1e-9) << c.what;
    EXPECT_NEAR(got.bottom, c.want.bottom, 1e-9) << c.what;
  }
}

TEST(ImageCropRules, TheCutIsAtLeastOnePixelInsideTheImage) {
  struct Case {
    const char* what;
    CropRect crop;
    int w, h;
    CropPixels want;
  };
  const Case cases[] = {
      {"the whole image", {}, 640, 480, {0, 0, 640, 480}},
      {"the last column of ten", {0.95, 0, 1, 1}, 10, 10, {9, 0, 1, 10}},
      {"halves round away from zero", {0.25, 0.25, 0.75, 0.75}, 10, 10, {3, 3, 5, 5}},
      {"a sliver still cuts a pixel", {0.5, 0.5, 0.55, 0.55}, 4, 4, {2, 2, 1, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(cropPixels(c.crop, c.w, c.h), c.want) << c.what;
}
