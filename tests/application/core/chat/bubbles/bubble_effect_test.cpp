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

TEST(BubbleEffect, EnteringRowGrowsOutOfTheTypingSlot) {
  const double slot = 43, twoLines = 67;
  // A taller message starts exactly in the slot, and has its full height at 58 % of the entrance.
  EXPECT_DOUBLE_EQ(bubbleEnterFrame(0, twoLines, slot).height, slot);
  EXPECT_DOUBLE_EQ(bubbleEnterFrame(0.58, twoLines, slot).height, twoLines);
  double last = slot;
  for (double t = 0.05; t < 0.58; t += 0.05) {
    const auto f = bubbleEnterFrame(t, twoLines, slot);
    EXPECT_GT(f.height, last) << t;
    EXPECT_DOUBLE_EQ(f.shiftY, f.height - twoLines) << t;  // bottom-aligned: it opens upward
    last = f.height;
  }
  // Within 2 of the slot it keeps its own height and only fades in, from the start.
  for (double t : {0.0, 0.3, 1.0}) EXPECT_DOUBLE_EQ(bubbleEnterFrame(t, slot + 2, slot).height, slot + 2);
  EXPECT_EQ(bubbleEnterFrame(0, slot + 2, slot).opacity, 0);
  EXPECT_GT(bubbleEnterFrame(0.3, slot + 2, slot).opacity, 0);
  // Any other entrance opens from nothing and fades in only after 52 %.
  EXPECT_EQ(bubbleEnterFrame(0, 80, std::nullopt).height, 0);
  EXPECT_EQ(bubbleEnterFrame(0.5, 80, std::nullopt).opacity, 0);
  const auto end = bubbleEnterFrame(1, 80, std::nullopt);
  EXPECT_EQ(end.height, 80);
  EXPECT_EQ(end.shiftY, 0);
  EXPECT_EQ(end.opacity, 1);
}

TEST(BubbleEffect, DeletedRowCrossFadesIntoItsPlaceholder) {
  struct Case {
    double ms;
    double height, from, to;  // -1: strictly between the ends
  };
  const double oldH = 90, newH = 30;
  for (const Case& c : std::initializer_list<Case>{{0, oldH, 1, 0},
                                                   {100, oldH, -1, 0},
                                                   {106, oldH, -1, 0},  // the height holds until 28 %
                                                   {123, -1, 0, 0},  // the old content is gone after 122 ms
                                                   {200, -1, 0, 0},
                                                   {274, newH, 0, -1},  // 72 %: the new height, the placeholder already fading in
                                                   {300, newH, 0, -1},  // the placeholder fades in after 68 %
                                                   {380, newH, 0, 1}}) {
    const auto f = bubbleDeleteFrame(c.ms / kDeleteMs, oldH, newH);
    auto check = [&](double got, double want, double lo, double hi, const char* what) {
      if (want >= 0)
        EXPECT_NEAR(got, want, 1e-9) << what << " at " << c.ms;
      else
        EXPECT_TRUE(got > lo && got < hi) << what << " at " << c.ms << ": " << got;
    };
    check(f.height, c.height, newH, oldH, "height");
    check(f.fromOpacity, c.from, 0, 1, "old");
    check(f.toOpacity, c.to, 0, 1, "new");
  }
}

TEST(BubbleEffect, TapsReplayOrReadAloud) {
  using O = BubbleTapOutcome;
  struct Case {
    const char* name;
    BubbleTapRules rules;
    std::vector<int> gapsMs;  // before each tap after the first
    std::vector<O> outcomes;
  };
  const std::vector<Case> cases = {
      {"read-aloud: the second tap reads", {.replayAllowed = true, .readAloud = true}, {300}, {O::replay, O::readAloud}},
      {"without read-aloud both replay", {.replayAllowed = true}, {300}, {O::replay, O::replay}},
      {"a slow second tap is a first tap", {.replayAllowed = true, .readAloud = true}, {400}, {O::replay, O::replay}},
      {"a third tap starts over", {.replayAllowed = true, .readAloud = true}, {100, 100}, {O::replay, O::readAloud, O::replay}},
      {"a failed own message only reads", {.replayAllowed = false, .readAloud = true}, {100}, {O::none, O::readAloud}},
      {"nothing to do", {}, {100}, {O::none, O::none}},
  };
  for (const auto& c : cases) {
    std::int64_t last = 0, now = 5'000'000;
    std::vector<O> got{bubbleTapOutcome(c.rules, now, last)};
    for (int gap : c.gapsMs) got.push_back(bubbleTapOutcome(c.rules, now += gap * 1000, last));
    EXPECT_EQ(got, c.outcomes) << c.name;
  }
}
