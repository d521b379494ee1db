// Effect kinds, the easing curves, the motion matrices and the neighbour waves.
#include <gtest/gtest.h>

#include <cmath>

#include "application/core/chat/bubbles/bubble_effect.h"

using namespace vantrel;

TEST(BubbleEffect, WireNamesAndDurations) {
  EXPECT_EQ(parseBubbleEffect("slap"), BubbleEffect::slap);
  for (const char* bad : {"Slap", "", "1"}) EXPECT_EQ(parseBubbleEffect(bad), std::nullopt) << bad;
  EXPECT_EQ(parseBubbleEffect(std::nullopt), std::nullopt);
  EXPECT_EQ(bubbleEffectDurationMs(BubbleEffect::shake), 2180);
  EXPECT_EQ(bubbleEffectDurationMs(BubbleEffect::sight), 2360);
  EXPECT_EQ(bubbleEffectDurationMs(BubbleEffect::slap), 2020);
  EXPECT_STREQ(bubbleEffectWireName(BubbleEffect::sight), "sight");
  EXPECT_STREQ(bubbleEffectInfo(BubbleEffect::shake).labelHu, "Rázás");
}

TEST(BubbleEffect, Curves) {
  for (const auto& c : {kEaseIn, kEaseOut, kEaseOutCubic, kEaseInOutCubic, kEaseOutBack, kEaseInExpo}) {
    EXPECT_EQ(c(0), 0);
    EXPECT_EQ(c(1), 1);
  }
  EXPECT_NEAR(kEaseInOutCubic(0.5), 0.516875, 1e-4);  // its control points are not symmetric
  EXPECT_GT(kEaseOutBack(0.7), 1.0);  // overshoots
  EXPECT_EQ(intervalValue(0.1, 0.2, 0.6, kEaseOut), 0);
  EXPECT_EQ(intervalValue(0.7, 0.2, 0.6, kEaseOut), 1);
  EXPECT_NEAR(intervalValue(0.4, 0.2, 0.6, kEaseOut), kEaseOut(0.5), 1e-12);
  // The delete cross-fade: old content gone at 0.32, height moves in 0.28..0.72, new fades after 0.68.
  EXPECT_EQ(deleteFromOpacity(0.32), 0);
  EXPECT_EQ(deleteFromOpacity(0), 1);
  EXPECT_EQ(deleteHeightT(0.28), 0);
  EXPECT_EQ(deleteHeightT(0.72), 1);
  EXPECT_EQ(deleteToOpacity(0.68), 0);
  EXPECT_GT(deleteToOpacity(0.8), 0);
  EXPECT_EQ(enterSpaceOpen(0.58), 1);
  EXPECT_EQ(enterFade(0.5, false), 0);
  EXPECT_GT(enterFade(0.5, true), 0);
}

TEST(BubbleEffect, MatricesRestAtTheEnds) {
  for (auto e : {BubbleEffect::shake, BubbleEffect::sight, BubbleEffect::slap})
    for (double t : {-0.5, 0.0, 1.0, 1.5}) EXPECT_EQ(bubbleEffectMatrix(e, t), identityMatrix());
  // Slap: in place (dy = 0) at 0.4 with the squash starting at scale 1.
  const auto atImpact = bubbleEffectMatrix(BubbleEffect::slap, 0.4);
  EXPECT_NEAR(atImpact[13], 0, 1e-9);
  EXPECT_NEAR(atImpact[0], 1, 1e-9);
  const auto justBefore = bubbleEffectMatrix(BubbleEffect::slap, 0.3999999);
  EXPECT_NEAR(justBefore[0], 1.06, 1e-3);
  const auto falling = bubbleEffectMatrix(BubbleEffect::slap, 0.1);
  EXPECT_LT(falling[13], -400);
  // Sight peaks around 1.52 and lifts the bubble.
  const auto peak = bubbleEffectMatrix(BubbleEffect::sight, 0.42);
  EXPECT_NEAR(peak[0], 1.52, 1e-9);
  EXPECT_NEAR(peak[13], -5.2, 1e-9);
  // Shake: the shear sits in row 0, column 1.
  const auto s = bubbleEffectMatrix(BubbleEffect::shake, 0.05);
  EXPECT_NE(s[12], 0);
  EXPECT_NE(s[4], 0);
}

TEST(BubbleEffect, NeighbourWaves) {
  EXPECT_EQ(slapNeighborDisplacement(13, 0.5).y, 0);
  EXPECT_EQ(slapNeighborDisplacement(0, 0.5).y, 0);
  const double start12 = 0.4 + 0.028 * 11;
  EXPECT_EQ(slapNeighborDisplacement(12, start12 - 0.001).y, 0);
  EXPECT_NE(slapNeighborDisplacement(12, start12 + 0.01).y, 0);
  // Rows on either side move in opposite directions.
  const auto above = slapNeighborDisplacement(1, 0.45), below = slapNeighborDisplacement(-1, 0.45);
  EXPECT_LT(above.y * below.y, 0);
  // A nudge starts at the newest row and moves it up first; rows past index 59 never start.
  EXPECT_EQ(nudgeBubbleDisplacement(0, 0.1).y, nudgeBubbleDisplacement(1, 0.1).y);
  EXPECT_LT(nudgeBubbleDisplacement(1, 0.1).y, 0);
  for (double t = 0; t < 1; t += 0.001) EXPECT_EQ(nudgeBubbleDisplacement(60, t).y, 0);
}
