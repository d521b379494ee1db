/*
 * Checks the drawn code itself: dot and marker sizes in pixels, the number of separate dark
 * regions, and a round trip through PNG.
 */
#include <gtest/gtest.h>

#include "packages/brennic_visual_code/grey_image.h"
#include "packages/brennic_visual_code/marker_search.h"
#include "packages/brennic_visual_code/visual_code_encoder.h"
#include "packages/brennic_visual_code/visual_code_raster.h"

using namespace brennic_visual_code;

// The code's radius is 0.45 of the picture's side, and dots and markers are whole pixels.
TEST(VisualCodeRaster, SizesAt640And1024) {
  const struct {
    int size;
    double codeRadius;
    int one, zero, markers[4];
  } cases[] = {{640, 288, 5, 2, {28, 21, 21, 18}}, {1024, 460.8, 9, 3, {44, 33, 33, 28}}};
  for (const auto& c : cases) {
    const auto m = VisualCodeRaster::metrics(c.size);
    EXPECT_DOUBLE_EQ(m.codeRadius, c.codeRadius);
    EXPECT_EQ(m.oneDotRadius, c.one) << c.size;
    EXPECT_EQ(m.zeroDotRadius, c.zero) << c.size;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.markerRadius[i], c.markers[i]) << c.size << " marker " << i;
  }
}

TEST(VisualCodeRaster, AllZeroBlobDrawsEverySlotAndTheMarkers) {
  const VisualCodeEncoder encoder;
  const int size = 1024;
  const auto rgba = VisualCodeRaster::rgba(encoder.encodeToBits(std::vector<uint8_t>(77, 0)), size);
  ASSERT_EQ(rgba.size(), 1024u * 1024 * 4);
  // Reads the alpha byte of the four corner pixels; they are fully transparent, which the grey
  // conversion turns into white.
  for (int corner : {0, size - 1, size * (size - 1), size * size - 1}) EXPECT_EQ(rgba[corner * 4 + 3], 0) << corner;
  const GreyImage grey = greyFromPixels(rgba.data(), size, size, size * 4, 4);
  // 899 small dots and four markers, each its own dark region; the label pill covers none of them.
  const auto regions = markerCandidates(binarizeGlobal(grey, 127), size, size, 1, 10000);
  EXPECT_EQ(regions.size(), 903u);
  int large = 0;
  // An area of 1000 separates the kinds clearly: a disc of radius 3 covers about 28 pixels, one of
  // radius 28 about 2460.
  for (const Blob& b : regions) large += b.area > 1000;
  EXPECT_EQ(large, 4);
}

TEST(VisualCodeRaster, PngReadsBack) {
  std::vector<uint8_t> blob(77, 0x5a);
  blob[0] = 1;
  const auto png = rasterVisualCodePng(blob, 640);
  ASSERT_GT(png.size(), 8u);
  const auto grey = decodePictureToGrey(png);
  ASSERT_TRUE(grey);
  EXPECT_EQ(grey->width, 640);
  EXPECT_EQ(grey->at(0, 0), 255);  // clear corner reads as white
  // 0.84 * 288 = 241.92 truncates to 241, so this reads row 79 in the middle column.
  EXPECT_EQ(grey->at(320, 320 - static_cast<int>(0.84 * 288)), 0);  // top marker
  EXPECT_THROW(rasterVisualCodePng(std::vector<uint8_t>(78, 1)), std::invalid_argument);
}
