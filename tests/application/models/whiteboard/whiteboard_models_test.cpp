// The board's records as the server sends them: colours, defaults, viewports, layer order.
#include "application/models/whiteboard/whiteboard_models.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using nlohmann::json;

// The keys in extra replace or join those of the base stroke. A null in extra stays in the object
// as a null value; it does not remove the key.
json wbStroke(json extra = json::object()) {
  json s{{"id", "s1"}, {"userId", "u1"}, {"points", json::array({{{"x", 0.1}, {"y", 0.2}}, {{"x", 0.3}, {"y", 0.4}}})}};
  s.update(extra);
  return s;
}

// Six digits get an opaque alpha of FF, and eight are read as alpha, red, green, blue. "#abc" is
// not widened to six digits: it is the plain number 0xABC, whose alpha is 0. Text that is no hex
// number gives opaque black.
TEST(WhiteboardModelsTest, ColourTextsReadByTheirLength) {
  struct Case {
    const char* text;
    BoardColor want;
  } cases[] = {
      {"#7c6ff0", 0xFF7C6FF0}, {"#7C6FF0", 0xFF7C6FF0}, {"#80FF0000", 0x80FF0000},
      {"red", 0xFF000000},     {"#abc", 0x00000ABC},    {"", 0xFF000000},
  };
  for (const auto& c : cases) EXPECT_EQ(boardColorFromHex(c.text), c.want) << c.text;
  EXPECT_EQ(BoardStroke::fromJson(wbStroke()).color, 0xFF000000u) << "no colour is black";
}

TEST(WhiteboardModelsTest, ColourWrittenAsUpperCaseRgbWithHalfRoundingUp) {
  EXPECT_EQ(boardColorHex(229 / 255.0, 57 / 255.0, 53 / 255.0), "#E53935");
  // 0.5 * 255 is 127.5, which rounds up to 128, hex 80.
  EXPECT_EQ(boardColorHex(0.5, 0, 1), "#8000FF");
  EXPECT_EQ(boardColorHex(0x80FF0000), "#FF0000") << "alpha is never written";
}

TEST(WhiteboardModelsTest, StrokeDefaultsAndToolReading) {
  auto s = BoardStroke::fromJson(wbStroke());
  EXPECT_EQ(s.width, 4);
  EXPECT_EQ(s.tool, BoardTool::pen);
  // Tool names match by exact case, and an unknown one falls back to pen.
  EXPECT_EQ(BoardStroke::fromJson(wbStroke({{"tool", "ERASER"}})).tool, BoardTool::pen);
  EXPECT_EQ(BoardStroke::fromJson(wbStroke({{"tool", "eraser"}})).tool, BoardTool::eraser);
  EXPECT_TRUE(BoardStroke::fromJson(wbStroke({{"points", {{"x", 1}}}})).points.empty()) << "an object is no list";
  EXPECT_THROW(BoardStroke::fromJson(wbStroke({{"id", nullptr}})), std::exception);
  EXPECT_THROW(BoardStroke::fromJson(wbStroke({{"authorName", 3}})), std::exception);
  // Points that are not a list read as empty, but a point without x inside a real list fails the
  // whole stroke.
  EXPECT_THROW(BoardStroke::fromJson(wbStroke({{"points", json::array({{{"y", 1}}})}})), std::exception);
}

TEST(WhiteboardModelsTest, SnapshotViewportArchiveAndLayerOrder) {
  json body{{"strokes", nullptr},
            {"images", json::array({
                           {{"id", "b"}, {"userId", "u"}, {"mediaUrl", "/m/b"}, {"x", 0}, {"y", 0}, {"width", 1},
                            {"height", 1}, {"createdAt", "2026-01-02T00:00:00Z"}},
                           {{"id", "a"}, {"userId", "u"}, {"mediaUrl", "/m/a"}, {"x", 0}, {"y", 0}, {"width", 1},
                            {"height", 1}},
                       })},
            {"referenceViewport", {{"width", 1280}}},
            {"archiveAvailable", "true"}};
  auto s = boardSnapshotFromJson(body, BoardViewState{});
  EXPECT_TRUE(s.strokes.empty());
  ASSERT_EQ(s.images.size(), 2u);
  // The input has "b" first, so this order can only come from sorting by createdAt.
  EXPECT_EQ(s.images[0].id, "a") << "an undated layer sorts first";
  EXPECT_EQ(s.images[0].rotation, 0);
  // A viewport without a height is replaced as a whole; its width of 1280 is not combined with the
  // default height.
  EXPECT_EQ(s.referenceViewport, (BoardViewport{390, 844, std::nullopt}));
  EXPECT_FALSE(s.archiveAvailable) << "only the boolean true counts";
  // A layer without its mediaUrl fails the whole snapshot and is not skipped.
  body["images"][0].erase("mediaUrl");
  EXPECT_THROW(boardSnapshotFromJson(body, BoardViewState{}), std::exception);
}

TEST(WhiteboardModelsTest, StrokePayloadKeysInOrder) {
  // The width is a floating-point value, so 12 is written as 12.0. The alpha of the colour is
  // dropped.
  auto p = boardStrokePayload({{0.1, 0.2}, {0.3, 0.4}}, 0xFFFFFFFF, 12, BoardTool::eraser);
  EXPECT_EQ(p.dump(), R"({"points":[{"x":0.1,"y":0.2},{"x":0.3,"y":0.4}],"color":"#FFFFFF","width":12.0,"tool":"eraser"})");
}

}  // namespace
}  // namespace vantrel
