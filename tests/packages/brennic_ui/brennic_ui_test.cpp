/*
 * Pins the arithmetic behind the glare band, the bird's wings and the pull-to-refresh gesture by
 * calling them with plain numbers; the gesture test is one running sequence, so each step starts
 * from the state the previous one left.
 */
#include <gtest/gtest.h>

#include "packages/brennic_ui/bird_loader.h"
#include "packages/brennic_ui/bird_refresh_indicator.h"
#include "packages/brennic_ui/circular_code_glare.h"

using namespace brennic_ui;

TEST(CircularCodeGlare, BandSweepsThenPauses) {
  EXPECT_DOUBLE_EQ(*CircularCodeGlare::bandLeft(0, 100), -40);        // just outside the left edge
  EXPECT_NEAR(*CircularCodeGlare::bandLeft(0.29, 100), 100, 1e-9);     // just outside the right edge
  // From 0.3 on there is no band, and a zero size gives none at any position.
  EXPECT_FALSE(CircularCodeGlare::bandLeft(0.3, 100));
  EXPECT_FALSE(CircularCodeGlare::bandLeft(0.1, 0));
}

TEST(BirdLoader, Geometry) {
  // The wings swing 12 degrees (0.2094 rad) either way.
  EXPECT_NEAR(BirdLoader::wingAngle(0), -0.20943951, 1e-9);
  EXPECT_NEAR(BirdLoader::wingAngle(1), 0.20943951, 1e-9);
  EXPECT_NEAR(BirdLoader::bobOffset(0.5, 64), 64 * 0.045, 1e-9);
  EXPECT_NEAR(BirdLoader::bobOffset(1, 64), 0, 1e-9);
  for (double flap : {0.0, 0.25, 1.0}) {
    const auto turns = BirdLoader::wingTurns(flap);
    EXPECT_NEAR(turns.left, BirdLoader::wingAngle(flap), 1e-12) << flap;
    EXPECT_NEAR(turns.right, BirdLoader::wingAngle(flap), 1e-12) << flap;  // not mirrored
  }
}

TEST(BirdRefreshGesture, PullReleaseAndHold) {
  BirdRefreshGesture g;
  // Dividing by 0.85 cancels the gesture's damping, so the pull lands on 71, just short of the 72
  // that triggers.
  g.scrollUpdate(-71 / 0.85, 0, 0);
  EXPECT_NEAR(g.visual().pull, 71, 1e-9);
  EXPECT_FALSE(g.scrollEnd());  // 71 px: nothing, and the bird goes away
  EXPECT_EQ(g.visual().pull, 0);
  g.scrollUpdate(-72 / 0.85, 0, 0);
  EXPECT_TRUE(g.scrollEnd());
  EXPECT_EQ(g.visual(), (BirdRefreshVisual{48, true}));
  g.scrollUpdate(-500, 0, 0);  // ignored while refreshing
  EXPECT_FALSE(g.scrollEnd());
  g.refreshDone();
  g.overscroll(-1000, 0);
  // 1000 damped would be 850; the pull is capped at 100.8.
  EXPECT_DOUBLE_EQ(g.visual().pull, 100.8);
  auto o = BirdRefreshGesture::overlayFor(g.visual(), 0);
  // 40.32 is 0.4 of the pull.
  EXPECT_NEAR(o.top, 6 + 40.32, 1e-9);
  g.scrollUpdate(5, 10, 10);  // scrolled into the content: reset
  EXPECT_EQ(g.visual().pull, 0);
  EXPECT_FALSE(BirdRefreshGesture::overlayFor({6, false}, 0).visible);
}
