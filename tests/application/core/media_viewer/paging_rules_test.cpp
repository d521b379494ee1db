#include "application/core/media_viewer/paging_rules.h"

#include <gtest/gtest.h>

namespace {

using vantrel::PagedStrip;

// Thirty view-sized pages (700 each), and the same zoomed to 2 (1400 slots in a 700 view).
const PagedStrip kFit{700, 30, 700};
const PagedStrip kZoomed{1400, 30, 700};

TEST(PagedStripRules, AStoppedScrollRestsOnAWholePageUnlessItLiesInsideAZoomedOne) {
  struct Case {
    PagedStrip strip;
    double at, rests;
  } cases[] = {
      {kFit, 0, 0},            {kFit, 349, 0},           {kFit, 350, 0},  // a tie keeps the page above
      {kFit, 351, 700},        {kFit, 700.3, 700},       {kFit, 1500, 1400},
      {kFit, -40, 0},          {kFit, 30 * 700, 29 * 700},  // past the end: the last page
      {kZoomed, 300, 300},     {kZoomed, 700, 700},          // inside a long page it stays
      {kZoomed, 800, 700},     {kZoomed, 1100, 1400},        // between pages: the nearer stop
      {kZoomed, 29 * 1400 + 500, 29 * 1400 + 500},
      {PagedStrip{700, 0, 700}, 300, 0},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(vantrel::pagedRestOffset(c.strip, c.at), c.rests) << c.strip.slot << " at " << c.at;
}

TEST(PagedStripRules, AWheelNotchGoesToTheNextPagesStartAndStopsAtTheEnds) {
  struct Case {
    double at;
    int direction;
    double to;
  } cases[] = {
      {0, 1, 700},   {700, 1, 1400},  {350, 1, 700},  {699.8, 1, 1400},  // on a stop: the one after
      {700, -1, 0},  {1050, -1, 700}, {0, -1, 0},     {29 * 700, 1, 29 * 700},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(vantrel::pagedStepOffset(kFit, c.at, c.direction), c.to) << c.at;
}

TEST(PagedStripRules, ThePageCountedIsTheOneUnderTheMiddle) {
  EXPECT_EQ(vantrel::pagedPageAt(kFit, 0), 1);
  EXPECT_EQ(vantrel::pagedPageAt(kFit, 349), 1);
  EXPECT_EQ(vantrel::pagedPageAt(kFit, 350), 2);
  EXPECT_EQ(vantrel::pagedPageAt(kFit, 29 * 700), 30);
  EXPECT_EQ(vantrel::pagedPageAt(kZoomed, 1400 - 350), 2);
  EXPECT_EQ(vantrel::pagedPageAt(PagedStrip{}, 0), 0);
}

TEST(GallerySlideRules, TheItemSlidesInAlongTheEaseAndADragTurnsFromHalfOrAFling) {
  EXPECT_DOUBLE_EQ(vantrel::gallerySlideOffset(1000, 0), 1000);
  EXPECT_DOUBLE_EQ(vantrel::gallerySlideOffset(1000, 1), 0);
  EXPECT_DOUBLE_EQ(vantrel::gallerySlideOffset(-1000, 0.5), -125);  // 1 - (1 - 0.5^3) of the way left
  EXPECT_DOUBLE_EQ(vantrel::gallerySlideOffset(1000, 2), 0);
  struct Case {
    double dx, velocity;
    int step;
  } cases[] = {
      {-499, 0, 0},  {-500, 0, 1},  {500, 0, -1},    {-80, -300, 1},  {80, 300, -1},
      {-80, 300, 0},  // flung back against the drag
      {-80, -299, 0}, {0, -900, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(vantrel::galleryDragStep(c.dx, c.velocity, 1000), c.step) << c.dx << " " << c.velocity;
}

}  // namespace
