// The scroll physics: clamped steps and glides, the release velocity, and the glide's decay.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "application/widgets/list/scroll_physics.h"

using vantrel::Fling;
using vantrel::FlingTracker;
using vantrel::ScrollPhysics;

namespace {

TEST(ScrollPhysics, StepsAndVelocitiesAreClamped) {
  struct Case {
    double in, step, velocity;
  };
  for (const Case& c : std::vector<Case>{{0, 0, 0},
                                         {100, 100, 100},
                                         {240, 240, 240},
                                         {241, 240, 241},
                                         {-500, -240, -500},
                                         {3500, 240, 3500},
                                         {3501, 240, 3500},
                                         {-9000, -240, -3500},
                                         {std::nan(""), std::nan(""), 0}}) {
    if (std::isnan(c.step)) {
      EXPECT_DOUBLE_EQ(ScrollPhysics::clampVelocity(c.in), 0);
      continue;
    }
    EXPECT_DOUBLE_EQ(ScrollPhysics::clampStep(c.in), c.step) << c.in;
    EXPECT_DOUBLE_EQ(ScrollPhysics::clampVelocity(c.in), c.velocity) << c.in;
  }
  EXPECT_NEAR(ScrollPhysics::wheelUnit(1000), 100, 1e-9);
}

TEST(FlingTracker, ReadsTheSpeedOfTheLastStepsOnly) {
  FlingTracker t;
  EXPECT_DOUBLE_EQ(t.velocity(0), 0);
  t.add(10, 0);
  EXPECT_DOUBLE_EQ(t.velocity(0), 0) << "one step has no speed";
  // 10 px every 10 ms: 1000 px/s.
  for (int i = 1; i <= 5; ++i) t.add(10, i * 10'000);
  EXPECT_NEAR(t.velocity(50'000), 1000, 1e-6);
  // Steps older than the window before the release do not count.
  t.add(-4, 400'000);
  t.add(-4, 410'000);
  EXPECT_NEAR(t.velocity(410'000), -400, 1e-6);
  // A release long after the last step: nothing left to glide with.
  EXPECT_DOUBLE_EQ(t.velocity(2'000'000), 0);
  // Faster than the limit: clamped.
  t.reset();
  t.add(200, 0);
  t.add(200, 10'000);
  EXPECT_DOUBLE_EQ(t.velocity(10'000), ScrollPhysics::kMaxVelocity);
}

TEST(Fling, DecaysToAStopAfterDistanceVelocityOverFriction) {
  Fling f(9000);  // clamped to 3500 px/s
  EXPECT_DOUBLE_EQ(f.velocity(), 3500);
  double covered = 0;
  int frames = 0;
  while (!f.done() && frames < 10'000) {
    covered += f.advance(1.0 / 60);
    ++frames;
  }
  EXPECT_TRUE(f.done());
  EXPECT_NEAR(covered, (3500 - ScrollPhysics::kStopVelocity) / ScrollPhysics::kFriction, 1);
  EXPECT_DOUBLE_EQ(f.advance(1), 0);
  Fling back(-1000);
  EXPECT_LT(back.advance(0.1), 0);
  EXPECT_TRUE(Fling(5).done());
}

}  // namespace
