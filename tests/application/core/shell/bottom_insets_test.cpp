#include "application/core/shell/bottom_insets.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantrel;

TEST(BottomInsets, CompactLayoutWithSystemPadding) {
  InsetContext c{.compact = true, .systemBottomPadding = 24};
  EXPECT_DOUBLE_EQ(homeBottomNavOverlayInset(c), 90);
  EXPECT_DOUBLE_EQ(mediaBankBottomScrollPadding(c), 182);
  EXPECT_DOUBLE_EQ(journalAddFabMargin(c, true).bottom, 174);
  EXPECT_DOUBLE_EQ(journalAddFabMargin(c, false).bottom, 36 + 84);
  c.viewBottomInset = 300;  // keyboard open: the system padding is not added
  EXPECT_DOUBLE_EQ(homeBottomNavOverlayInset(c), 66);
  c.viewBottomInset = NAN;
  EXPECT_DOUBLE_EQ(homeBottomNavOverlayInset(c), 90);
  c = {.compact = true, .textScale = 2.0};
  EXPECT_NEAR(homeBottomNavOverlayInset(c) - 16 - 8, 56.7, 1e-9);
  c = {.compact = false, .systemBottomPadding = 24};
  EXPECT_DOUBLE_EQ(mobileBottomChromeInset(c, 8), 8);
}
