// Where the board frame sits, how touches become points, picture placement and the rules on
// what a layer loads and how an upload is named.
#include "application/core/whiteboard/board_layout.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(BoardLayoutTest, PhoneBoardInALandscapeWindowIsFittedAndCentred) {
  // Height limits the fit: 844 shrinks to 600, a factor of 0.711, and 390 times that is 277.25.
  // The 722.75 left over in width is split evenly between both sides.
  auto l = BoardLayout::compute(1000, 600, 1000, 600, BoardViewport{390, 844, std::nullopt});
  EXPECT_NEAR(l.frame.width, 277.25, 0.01);
  EXPECT_DOUBLE_EQ(l.frame.height, 600);
  EXPECT_NEAR(l.frame.x, (1000 - 277.25) / 2, 0.01);
  EXPECT_DOUBLE_EQ(l.frame.y, 0);
  EXPECT_TRUE(BoardLayout::compute(1000, 600, 1920, 1080, BoardViewport{}).largerThanReference);
  EXPECT_FALSE(BoardLayout::compute(390, 844, 390, 844, BoardViewport{}).largerThanReference);
}

TEST(BoardLayoutTest, TouchesOnTheEdgeCountOutsideDoNot) {
  // The far edge divides to exactly 1 (300/300 and 650/650) and still counts. A touch beyond it
  // yields no point at all instead of one pulled back to the edge.
  EXPECT_EQ(BoardLayout::normalizeFrameTouch(300, 650, 300, 650), (BoardPoint{1, 1}));
  EXPECT_EQ(BoardLayout::normalizeFrameTouch(0, 0, 300, 650), (BoardPoint{0, 0}));
  EXPECT_FALSE(BoardLayout::normalizeFrameTouch(-0.5, 10, 300, 650));
  EXPECT_FALSE(BoardLayout::normalizeFrameTouch(10, 650.5, 300, 650));
}

TEST(BoardLayoutTest, WidePictureFitsTheFrameAndScaleIsClamped) {
  // Width limits the fit: 4000 x 1000 becomes 300 x 75. As fractions of the frame the height is
  // 75/650 = 0.1154, and the centred top is 287.5/650 = 0.4423.
  auto p = boardPlacementFor(300, 650, 4000, 1000, 1, 0, 0);
  EXPECT_NEAR(p.x, 0, 1e-4);
  EXPECT_NEAR(p.y, 0.4423, 1e-4);
  EXPECT_NEAR(p.width, 1, 1e-4);
  EXPECT_NEAR(p.height, 0.1154, 1e-4);
  EXPECT_LT(boardPlacementFor(300, 650, 4000, 1000, 1, -100, 0).x, 0) << "nothing is clamped";
  // Only the scale has bounds, 0.15 to 8; an offset may push the picture past the frame's edge.
  EXPECT_EQ(clampBoardPlacementScale(9), 8);
  EXPECT_EQ(clampBoardPlacementScale(0.1), 0.15);
}

TEST(BoardLayoutTest, LayerPicturesLoadFromServerPathsAndAbsoluteUrlsOnly) {
  const std::string base = "http://127.0.0.1:8787";
  EXPECT_EQ(boardLayerPictureUrl(base, "/uploads/a.png"), "http://127.0.0.1:8787/uploads/a.png");
  EXPECT_EQ(boardLayerPictureUrl(base, "https://cdn.example/a.png"), "https://cdn.example/a.png");
  // Grafted onto the base these would name another host ("...:8787@evil.example/x").
  EXPECT_FALSE(boardLayerPictureUrl(base, "@evil.example/x"));
  // This one does begin with a slash, so a check for one leading slash would let it through.
  EXPECT_FALSE(boardLayerPictureUrl(base, "//evil.example/x"));
  EXPECT_FALSE(boardLayerPictureUrl(base, "uploads/a.png"));
}

TEST(BoardLayoutTest, UploadsAreNamedByWhatTheyAre) {
  // The name follows from the leading bytes alone. In WebP the format name comes after RIFF and
  // four size bytes; empty data falls back to the PNG name.
  EXPECT_EQ(boardImageUploadName(std::string("\xFF\xD8\xFF\xE0", 4)), "board_image.jpg");
  EXPECT_EQ(boardImageUploadName("\x89PNG\r\n\x1a\n"), "board_image.png");
  EXPECT_EQ(boardImageUploadName("GIF89a"), "board_image.gif");
  EXPECT_EQ(boardImageUploadName("RIFF1234WEBPVP8 "), "board_image.webp");
  EXPECT_EQ(boardImageUploadName(""), "board_image.png");
}

}  // namespace
}  // namespace vantrel
