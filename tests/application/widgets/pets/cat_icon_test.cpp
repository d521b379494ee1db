// The drawn cat fills its design box exactly at size 58.1 (71.5 x 58.1), half of it at half the
// size, and leaves the box's corners empty.
#include <gtest/gtest.h>

#include <cairomm/surface.h>

#include "application/widgets/pets/cat_icon.h"

namespace vantrel {
namespace {

struct CatIconInk {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  bool at(int x, int y) const { return filled.at(static_cast<std::size_t>(y * width + x)); }
  int width = 0;
  std::vector<bool> filled;
};

CatIconInk catIconInk(double w, double h) {
  const int sw = static_cast<int>(std::ceil(w)) + 2, sh = static_cast<int>(std::ceil(h)) + 2;
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, sw, sh);
  auto cr = Cairo::Context::create(surface);
  paintCatIconPath(cr, w, h, 0xFF000000);
  surface->flush();
  CatIconInk ink;
  ink.width = sw;
  ink.filled.resize(static_cast<std::size_t>(sw * sh));
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) {
      const bool on = surface->get_data()[y * surface->get_stride() + x * 4 + 3] > 128;
      ink.filled[static_cast<std::size_t>(y * sw + x)] = on;
      if (!on) continue;
      ink.left = std::min(ink.left, x);
      ink.top = std::min(ink.top, y);
      ink.right = std::max(ink.right, x);
      ink.bottom = std::max(ink.bottom, y);
    }
  return ink;
}

TEST(CatIconPath, FillsItsDesignBoxAndScalesWithTheSize) {
  const auto full = catIconInk(kCatIconDesignWidth, kCatIconDesignHeight);
  EXPECT_LE(full.left, 1);
  EXPECT_LE(full.top, 1);
  EXPECT_NEAR(full.right, 71, 1);
  EXPECT_NEAR(full.bottom, 57, 1);
  EXPECT_TRUE(full.at(35, 28)) << "the body";
  EXPECT_TRUE(full.at(66, 18)) << "the head";
  EXPECT_FALSE(full.at(2, 55)) << "below the tail";
  EXPECT_FALSE(full.at(69, 2)) << "above the head";
  const auto half = catIconInk(kCatIconDesignWidth / 2, kCatIconDesignHeight / 2);
  EXPECT_NEAR(half.right, 35, 1);
  EXPECT_NEAR(half.bottom, 28, 1);
  // The view's box: as high as its size, 1.2306… times as wide.
  EXPECT_NEAR(catIconWidthFor(96), 96 * 1.2306368330464716, 1e-9);
}

}  // namespace
}  // namespace vantrel
