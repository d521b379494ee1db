// The seasonal layer's looks and painting (text through Pango, hence among the GUI tests).
#include <gtest/gtest.h>

#include <cairomm/surface.h>

#include <cstring>

#include "application/widgets/appearance/seasonal_decor_overlay.h"

using namespace vantrel;

namespace {

// Paints one moment onto a fresh, fully transparent surface and returns all its bytes, so two
// pictures can be compared with ==. The flush makes cairo finish its drawing before the memory is
// read. At 4 bytes a pixel, 360 by 640 gives 921,600 bytes.
std::vector<unsigned char> paintAt(SeasonalThemeId id, double t) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 360, 640);
  auto cr = Cairo::Context::create(surface);
  paintSeasonalDecor(cr, seasonalLookFor(id), t, 360, 640, 24);
  surface->flush();
  const auto* data = surface->get_data();
  return {data, data + surface->get_stride() * surface->get_height()};
}

}  // namespace

TEST(SeasonalDecorLooks, EachThemeHasItsLookAndPaletteCycle) {
  EXPECT_EQ(seasonalLookFor(SeasonalThemeId::christmas).motif, SeasonalMotifKind::snow);
  EXPECT_EQ(seasonalLookFor(SeasonalThemeId::vantrelBorn).seed, 618u);
  EXPECT_EQ(seasonalLookFor(SeasonalThemeId::kittenBorak).emojis[0], std::string("\U0001F408"));
  EXPECT_EQ(seasonalLookFor(SeasonalThemeId::memorialDay).emojis[0], std::string("\U0001F1FA\U0001F1F8"));
  // Memorial Day has three colours: motifs 0, 3 and 6 take the first.
  const auto& memorial = seasonalLookFor(SeasonalThemeId::memorialDay);
  ASSERT_EQ(memorial.palette.size(), 3u);
  const auto motifs = seasonalMotifLayout(memorial, 0.4, 360, 640);
  ASSERT_EQ(motifs.size(), 8u);
  for (int i : {0, 3, 6}) EXPECT_EQ(motifs[static_cast<std::size_t>(i)].colour, 0xFFE53935u) << i;
  EXPECT_EQ(motifs[1].colour, 0xFFFFFFFFu);
}

TEST(SeasonalDecorLooks, MotifsKeepTheirPathsAndDriftBackInFromAboveTheTop) {
  const auto& look = seasonalLookFor(SeasonalThemeId::christmas);
  const double h = 640;
  // Two calls with equal arguments must agree, so the layout may depend on nothing but the look,
  // the time and the size.
  const auto a = seasonalMotifLayout(look, 0.3, 360, h), b = seasonalMotifLayout(look, 0.3, 360, h);
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_DOUBLE_EQ(a[i].x, b[i].x);
    EXPECT_DOUBLE_EQ(a[i].y, b[i].y);
    EXPECT_GE(a[i].size, 6);
    EXPECT_LT(a[i].size, 14);
    EXPECT_GE(a[i].y, -20);
    EXPECT_LT(a[i].y, h + 20);
  }
  // Within one cycle every motif that falls past the bottom comes back from 20 above the top.
  int wraps = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    double previous = seasonalMotifLayout(look, 0, 360, h)[i].y;
    for (int step = 1; step <= 1000; ++step) {
      // Time runs from 0 to 0.999 and stays short of 1, so the start of the next cycle is not part
      // of the walk.
      const double y = seasonalMotifLayout(look, step / 1000.0 * 0.999, 360, h)[i].y;
      // One small step cannot drift half the height, so such a jump upwards is a wrap: from 655 to
      // -15, say, where -15 is below 655 - 320 = 335.
      if (y < previous - h / 2) {
        ++wraps;
        EXPECT_LT(y, 0);
        EXPECT_GT(previous, h);
      }
      previous = y;
    }
  }
  // Without at least one wrap the two checks inside the loop would never have run.
  EXPECT_GT(wraps, 0);
}

TEST(SeasonalDecorLooks, TheSameMomentPaintsTheSamePictureAndTheCycleMovesIt) {
  EXPECT_EQ(paintAt(SeasonalThemeId::halloween, 0.25), paintAt(SeasonalThemeId::halloween, 0.25));
  // Guards against a painter that ignores the time or, in the next line, the theme; equality alone
  // would pass for a blank picture.
  EXPECT_NE(paintAt(SeasonalThemeId::halloween, 0.25), paintAt(SeasonalThemeId::halloween, 0.5));
  EXPECT_NE(paintAt(SeasonalThemeId::halloween, 0.25), paintAt(SeasonalThemeId::thanksgiving, 0.25));
}
