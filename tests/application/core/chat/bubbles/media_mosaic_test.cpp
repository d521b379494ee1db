// Mosaic grouping over the loaded messages and the snapped tile geometry.
#include <gtest/gtest.h>

#include "application/core/chat/bubbles/media_mosaic.h"
#include "tests/application/core/chat/bubbles/bubble_test_messages.h"

using namespace vantrel;
using namespace std::chrono_literals;

namespace {

// Newest first: image i was sent `gaps` minutes after image i - 1.
std::vector<MessagePtr> run(int n, std::chrono::minutes gap, const std::string& type = "image",
                            Timestamp newest = bubbletest::kT0) {
  std::vector<MessagePtr> out;
  for (int i = 0; i < n; ++i) {
    auto m = bubbletest::message(type);
    m.id = type + std::to_string(n - 1 - i);
    m.media = bubbletest::media(100, 100);
    m.createdAt = newest - gap * i;
    out.push_back(bubbletest::ptr(m));
  }
  return out;
}

}  // namespace

TEST(MosaicPlan, GroupsRunsByNeighbourGap) {
  const auto near = buildChatMediaMosaicPlan(true, {}, run(2, 4min));
  ASSERT_EQ(near.groups.size(), 1u);
  EXPECT_EQ(near.groups.begin()->first, "image1");  // shown on the newer row
  EXPECT_TRUE(near.isHiddenChild("image0"));
  EXPECT_FALSE(near.isHiddenChild("image1"));
  EXPECT_EQ(near.visibleMessageId("image0"), "image1");
  EXPECT_EQ(near.visibleMessageId("other"), "other");
  EXPECT_TRUE(buildChatMediaMosaicPlan(true, {}, run(2, 6min)).groups.empty());
  EXPECT_TRUE(buildChatMediaMosaicPlan(false, {}, run(2, 4min)).groups.empty());
  // The limit is between neighbours: 16 minutes first to last still groups.
  const auto five = buildChatMediaMosaicPlan(true, {}, run(5, 4min));
  ASSERT_EQ(five.groups.size(), 1u);
  EXPECT_EQ(five.groups.begin()->second.messages.size(), 5u);
  EXPECT_EQ(five.groups.begin()->second.messages.front()->id, "image0");  // oldest first
}

TEST(MosaicPlan, CutsLongRunsFromTheOldestEnd) {
  const auto fourteen = buildChatMediaMosaicPlan(true, {}, run(14, 1min));
  ASSERT_EQ(fourteen.groups.size(), 2u);
  EXPECT_EQ(fourteen.groups.at("image11").messages.size(), 12u);
  EXPECT_EQ(fourteen.groups.at("image13").messages.size(), 2u);
  const auto thirteen = buildChatMediaMosaicPlan(true, {}, run(13, 1min));
  ASSERT_EQ(thirteen.groups.size(), 1u);
  EXPECT_FALSE(thirteen.visibleIdByMember.count("image12"));  // left alone
  const auto videos = buildChatMediaMosaicPlan(true, {}, run(4, 1min, "video"));
  ASSERT_EQ(videos.groups.size(), 1u);
  EXPECT_EQ(videos.groups.at("video2").messages.size(), 3u);
}

TEST(MosaicPlan, BreakersAndMixedKinds) {
  struct Case {
    const char* name;
    std::function<void(Message&)> change;
  };
  const std::vector<Case> cases = {
      {"caption", [](Message& m) { m.text = "hi"; }},
      {"reply", [](Message& m) { m.replyTo = ReplyRef{.messageId = "x"}; }},
      {"reaction", [](Message& m) { m.reactions.push_back({"u", "👍"}); }},
      {"failed", [](Message& m) { m.failed = true; }},
      {"deleted", [](Message& m) { m.deleted = true; }},
      {"other sender", [](Message& m) { m.senderId = "you"; }},
  };
  for (const auto& c : cases) {
    auto list = run(3, 1min);
    Message middle = *list[1];
    c.change(middle);
    list[1] = bubbletest::ptr(middle);
    EXPECT_TRUE(buildChatMediaMosaicPlan(true, {}, list).groups.empty()) << c.name;
  }
  EXPECT_TRUE(buildChatMediaMosaicPlan(true, {"image1"}, run(3, 1min)).groups.empty());
  // Crossing local midnight splits a run even a minute apart.
  std::tm tm{};
  tm.tm_year = 126, tm.tm_mon = 0, tm.tm_mday = 2, tm.tm_hour = 0, tm.tm_min = 0, tm.tm_sec = 30, tm.tm_isdst = -1;
  const auto justAfterMidnight = Timestamp(std::chrono::seconds(std::mktime(&tm)));
  EXPECT_TRUE(buildChatMediaMosaicPlan(true, {}, run(2, 1min, "image", justAfterMidnight)).groups.empty());
  // An image run followed by a video run gives two mosaics.
  auto mixed = run(2, 1min, "video");
  for (auto& m : run(2, 1min, "image", bubbletest::kT0 - 2min)) mixed.push_back(m);
  EXPECT_EQ(buildChatMediaMosaicPlan(true, {}, mixed).groups.size(), 2u);
}

TEST(MosaicTiles, SnappedGeometry) {
  const auto two = mosaicTileRects(2, 1, 178.56, 288);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0], (TileRect{0, 0, 143, 178.56}));
  EXPECT_EQ(two[1], (TileRect{146, 0, 288, 178.56}));
  const auto three = mosaicTileRects(3, 1, 236.16, 288);
  EXPECT_EQ(three[0], (TileRect{0, 0, 191, 236.16}));
  EXPECT_EQ(three[1], (TileRect{194, 0, 288, 117}));
  EXPECT_EQ(three[2], (TileRect{194, 120, 288, 236.16}));
  const auto five = mosaicTileRects(5, 2, 288 * 0.9, 288);
  EXPECT_EQ(five[0], (TileRect{0, 0, 142.5, 142.5}));
  EXPECT_EQ(five[1], (TileRect{145.5, 0, 288, 142.5}));
  EXPECT_EQ(five[2].top, 145.5);
  EXPECT_EQ(five[2].right, 94);
  EXPECT_EQ(five[3].left, 97);
  EXPECT_EQ(five[3].right, 191);
  EXPECT_EQ(five[4], (TileRect{194, 145.5, 288, 259.2}));
  // Every count tiles the box: the last tile reaches the far edges, and tiles never overlap.
  for (int n = 2; n <= 16; ++n) {
    for (double d : {1.0, 1.5, 2.0, 3.0}) {
      const auto tiles = mosaicTileRects(n, d, 300, 287.3);
      ASSERT_EQ(tiles.size(), static_cast<size_t>(n));
      double maxRight = 0, maxBottom = 0;
      for (const auto& t : tiles) {
        EXPECT_LT(t.left, t.right);
        EXPECT_LT(t.top, t.bottom);
        maxRight = std::max(maxRight, t.right), maxBottom = std::max(maxBottom, t.bottom);
        for (double v : {t.left, t.top}) EXPECT_NEAR(v * d, std::round(v * d), 1e-9) << n << " at " << d;
      }
      EXPECT_EQ(maxRight, 287.3);
      EXPECT_EQ(maxBottom, 300);
      for (size_t i = 0; i < tiles.size(); ++i)
        for (size_t j = i + 1; j < tiles.size(); ++j) {
          const bool apart = tiles[i].right <= tiles[j].left || tiles[j].right <= tiles[i].left ||
                             tiles[i].bottom <= tiles[j].top || tiles[j].bottom <= tiles[i].top;
          EXPECT_TRUE(apart) << n << " tiles " << i << "," << j;
        }
    }
  }
  EXPECT_DOUBLE_EQ(mosaicBoxSize(2, 400, false, false).width, 288);
  EXPECT_DOUBLE_EQ(mosaicBoxSize(2, 400, false, false).height, 178.56);
  EXPECT_DOUBLE_EQ(mosaicBoxSize(9, 1000, false, false).width, 440);
  EXPECT_DOUBLE_EQ(mosaicBoxSize(3, 400, true, false).width, 224);
  EXPECT_DOUBLE_EQ(mosaicBoxSize(3, 1000, false, true).width, 720);
}
