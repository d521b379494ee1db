// The gallery's arithmetic as tables: zoom about a point that never shows a gap, the double tap,
// the drag to close with its fade, the decode width, the reaction cluster and the top bar line.
#include "application/core/media_viewer/gallery_rules.h"

#include <gtest/gtest.h>

#include <cmath>

#include "application/core/chat/bubbles/media_layout.h"

using namespace vantrel;

namespace {

// The picture covers the rectangle: its shown corners lie outside or on the edges.
void expectNoGap(const GalleryZoom& z, double rw, double rh) {
  EXPECT_GE(z.scale, 1.0);
  EXPECT_LE(z.scale, 4.0);
  EXPECT_LE(z.tx, 1e-9);
  EXPECT_LE(z.ty, 1e-9);
  EXPECT_GE(z.tx + z.scale * rw, rw - 1e-9);
  EXPECT_GE(z.ty + z.scale * rh, rh - 1e-9);
}

TEST(GalleryZoomRules, ZoomAboutAPointKeepsItInPlaceWithinOneToFourAndNeverOpensAGap) {
  const double rw = 400, rh = 300;
  struct Case {
    GalleryZoom from;
    double fx, fy, factor;
    double scale;
  };
  const Case cases[] = {
      {{}, 200, 150, 2, 2},                  // the middle
      {{}, 0, 0, 3, 3},                      // a corner stays a corner
      {{}, 400, 300, 9, 4},                  // limited to 4
      {{2, -200, -150}, 100, 100, 0.1, 1},   // limited to 1, back in place
      {{4, -1200, -900}, 50, 50, 1.5, 4},    // already at the top
      {{1, 0, 0}, 200, 150, 0.5, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    const GalleryZoom z = focalGalleryZoom(c.from, c.fx, c.fy, c.factor, rw, rh);
    EXPECT_DOUBLE_EQ(z.scale, c.scale);
    expectNoGap(z, rw, rh);
  }
  // Unclamped, the focal point's picture point is still under it.
  const GalleryZoom z = focalGalleryZoom({}, 120, 90, 2, rw, rh);
  EXPECT_DOUBLE_EQ((120 - z.tx) / z.scale, 120);
  EXPECT_DOUBLE_EQ(z.tx, -120);
  EXPECT_DOUBLE_EQ(z.ty, -90);
  // Pans past an edge are held at it; an empty rectangle leaves the zoom as it is.
  const GalleryZoom far = clampGalleryZoom({2, 150, -900}, rw, rh);
  EXPECT_EQ(far, (GalleryZoom{2, 0, -300}));
  EXPECT_EQ(clampGalleryZoom({3, 10, 10}, 0, 300), (GalleryZoom{3, 10, 10}));
}

TEST(GalleryZoomRules, ADoubleTapZoomsToTwoAndAHalfAboutTheTapAndTheNextGoesBack) {
  const double rw = 400, rh = 300;
  const auto in = galleryDoubleTapTarget({}, 100, 60, rw, rh);
  ASSERT_TRUE(in);
  EXPECT_DOUBLE_EQ(in->scale, 2.5);
  EXPECT_DOUBLE_EQ(in->tx, 100 - 2.5 * 100);
  EXPECT_DOUBLE_EQ(in->ty, 60 - 2.5 * 60);
  EXPECT_EQ(galleryDoubleTapTarget(*in, 10, 10, rw, rh), GalleryZoom{});
  // A tap outside the picture counts at its nearest edge; an empty rectangle does nothing.
  const auto edge = galleryDoubleTapTarget({}, 900, -40, rw, rh);
  ASSERT_TRUE(edge);
  EXPECT_EQ(*edge, (GalleryZoom{2.5, 400 - 2.5 * 400, 0}));
  EXPECT_FALSE(galleryDoubleTapTarget({}, 10, 10, 0, 0));
  // Just above 1 counts as zoomed, 1.01 itself does not.
  EXPECT_TRUE((GalleryZoom{1.011}).zoomed());
  EXPECT_FALSE((GalleryZoom{1.01}).zoomed());
  // The wheel: up zooms in, down out; one notch of 100 px by layout.
  EXPECT_GT(galleryWheelZoomFactor(-100, true), 1);
  EXPECT_LT(galleryWheelZoomFactor(100, true), 1);
  EXPECT_DOUBLE_EQ(galleryWheelZoomFactor(-900, true), std::exp(1.0));
  EXPECT_DOUBLE_EQ(galleryWheelZoomFactor(-480, false), std::exp(1.0));
  // The animation eases out and ends exactly at its target.
  EXPECT_EQ(interpolateGalleryZoom({}, *in, 1), *in);
  EXPECT_EQ(interpolateGalleryZoom({}, *in, 0), GalleryZoom{});
  EXPECT_GT(interpolateGalleryZoom({}, *in, 0.5).scale, 1 + 1.5 * 0.5);
}

TEST(GalleryDismissRules, ThePagesMoveFromEightyPixelsAndCloseFromSeventeenPercent) {
  const double height = 1000;
  struct Case {
    std::vector<double> drags;
    bool blocked;
    double offsetBeforeEnd;
    bool closes;
  };
  const Case cases[] = {
      {{79}, false, 0, false},                // under the threshold nothing moves
      {{40, 40}, false, 0, false},            // reaching 80 starts at 0
      {{40, 40, 169}, false, 169, false},     // 16.9 %: back
      {{40, 40, 170}, false, 170, true},      // 17 %: closes
      {{-100, -200}, false, -220, true},      // upwards too
      {{50, 50, 300}, true, 0, false},        // zoomed or pinching: ignored
  };
  for (const auto& c : cases) {
    GalleryDismissDrag d;
    for (double dy : c.drags) d.drag(dy, c.blocked);
    EXPECT_DOUBLE_EQ(d.offset, c.offsetBeforeEnd);
    EXPECT_EQ(d.end(height, c.blocked), c.closes);
    if (!c.closes) {
      EXPECT_DOUBLE_EQ(d.offset, 0);
    }
    EXPECT_FALSE(d.dragging);
    EXPECT_DOUBLE_EQ(d.pending, 0);
  }
  // A drag that ends while blocked keeps where it was, without closing.
  GalleryDismissDrag d;
  d.drag(300, false);
  EXPECT_FALSE(d.end(height, true));
  EXPECT_DOUBLE_EQ(d.offset, 220);
  // The fade: 1 at rest, down to 0.35 at most.
  EXPECT_DOUBLE_EQ(galleryDismissFade(0, height), 1);
  EXPECT_DOUBLE_EQ(galleryDismissFade(-500, height), 1 - 0.5 * 0.65);
  EXPECT_DOUBLE_EQ(galleryDismissFade(5000, height), 0.35);
}

TEST(GalleryDecodeRules, PicturesDecodeAtOneAndAHalfThePageWithin480To2048) {
  struct Case {
    double dpr, width;
    bool full;
    int expected;
  };
  const Case cases[] = {{1, 1000, true, 1500}, {1, 100, true, 480},  {2, 1000, true, 2048},
                        {1, 320, true, 480},   {1, 333, true, 500},  {1, 1365.4, true, 2048},
                        {2, 600, true, 1800},  {1, 1000, false, 720}, {3, 2000, false, 720},
                        {0, 1000, true, 480}};
  for (const auto& c : cases)
    EXPECT_EQ(galleryDecodeWidth(c.dpr, c.width, c.full), c.expected) << c.dpr << " x " << c.width;
}

TEST(GalleryReactionRules, TheClusterFollowsThePaletteAndNamesWhoReacted) {
  const std::string heart = "\u2764\uFE0F", thumbs = "\U0001F44D\U0001F3FB", party = "\U0001F973";
  const std::vector<Reaction> reactions = {
      {"u1", thumbs}, {"me", heart}, {"u2", thumbs}, {"u3", "\U0001F47B"}, {"u4", party}};
  EXPECT_EQ(galleryReactionSummary(reactions),
            (std::vector<GalleryReactionEntry>{{heart, 1}, {thumbs, 2}, {party, 1}}));
  EXPECT_TRUE(galleryReactionSummary({}).empty());
  EXPECT_TRUE(galleryReactionSummary({{"u1", "\U0001F47B"}}).empty());  // outside the palette only
  EXPECT_EQ(galleryReactionPalette().size(), 9u);

  // u2 has a nickname, u1 only a display name.
  auto name = [](const std::string& id) {
    return galleryReactorName(id, "me", false, id == "u2" ? std::optional<std::string>("Bobby") : std::nullopt,
                              id == "u1" ? std::optional<std::string>("Alice") : std::nullopt);
  };
  EXPECT_EQ(galleryReactorNames(reactions, thumbs, name), (std::vector<std::string>{"Alice", "Bobby"}));
  EXPECT_EQ(galleryReactorNames(reactions, heart, name), std::vector<std::string>{"You"});
  EXPECT_EQ(galleryReactorName("me", "me", true, std::nullopt, std::nullopt), "Te");
  EXPECT_EQ(galleryReactorName("u9", "me", false, std::string(), std::nullopt), "\u2026");
  EXPECT_EQ(galleryReactorName("u9", "me", false, std::string(), std::string("Zed")), "Zed");
}

TEST(GalleryTopBarRules, TheMiddleLineJoinsPositionTimeAndSender) {
  EXPECT_EQ(galleryMiddleLabel(0, 3, std::string("9:41 AM"), std::string("You")), "1 / 3 \u00B7 9:41 AM \u00B7 You");
  EXPECT_EQ(galleryMiddleLabel(1, 3, std::nullopt, std::string("Alice")), "2 / 3 \u00B7 Alice");
  EXPECT_EQ(galleryMiddleLabel(2, 3, std::string("9:41"), std::nullopt), "3 / 3 \u00B7 9:41");
  EXPECT_EQ(galleryMiddleLabel(0, 1, std::nullopt, std::string()), "1 / 1");
}

TEST(MediaFitRules, ContainFitKeepsTheAspectInsideTheBox) {
  struct Case {
    double w, h, aspect, ew, eh;
  };
  const Case cases[] = {{400, 300, 16.0 / 9, 400, 225}, {400, 300, 9.0 / 16, 168.75, 300}, {400, 300, 0, 400, 300},
                        {400, 300, -1, 400, 300},       {0, 300, 1, 0, 300},                {400, 300, 4.0 / 3, 400, 300}};
  for (const auto& c : cases) {
    const auto [w, h] = fitMediaContainSize(c.w, c.h, c.aspect);
    EXPECT_DOUBLE_EQ(w, c.ew) << c.aspect;
    EXPECT_DOUBLE_EQ(h, c.eh) << c.aspect;
  }
}

}  // namespace
