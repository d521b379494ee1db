/*
 * Checks the order in which stickers are shown: by file name as a person would sort it, then by
 * label. One test covers the string comparison by itself, the other the sort that a whole pack
 * goes through.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <utility>
#include <vector>

#include "application/core/chat/emoji/sticker_order.h"

namespace vantrel {
namespace {

// Reduces a result to -1, 0 or 1, so the test depends on its sign and not its size.
int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

TEST(StickerOrder, NaturalComparison) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  };
  // Digit runs compare by value, so 2 comes before 10, even where the number would not fit an
  // integer type. Letters compare without case.
  const std::vector<Case> cases = {
      {"cat2.png", "cat10.png", -1},
      {"Cat.png", "cat.png", 0},
      {"a07", "a7", 1},  // same value: the longer text goes last
      {"a", "ab", -1},
      {"b", "a", 1},
      {"x99999999999999999999999", "x100000000000000000000000", -1},  // beyond 64 bits
      {"", "", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(compareNaturalStrings(c.a, c.b)), c.want) << c.a << " vs " << c.b;
    // Swapping the arguments must flip the sign, or a sort using this comparison would have no
    // consistent order.
    EXPECT_EQ(sign(compareNaturalStrings(c.b, c.a)), -c.want) << c.b << " vs " << c.a;
  }
}

TEST(StickerOrder, FilesThenLabels) {
  auto s = [](std::string file, std::optional<std::string> label) {
    return StickerRef{"p", std::move(file), "", std::nullopt, std::move(label)};
  };
  // Both 2.png stickers tie on the file, so the label decides. The space before zebra is ignored,
  // as it would otherwise sort ahead of apple, but it stays in the sticker.
  const auto sorted = sortStickers({s("10.png", std::nullopt), s("2.png", std::string(" zebra")), s("2.png", std::string("apple")),
                                    s("1.png", std::nullopt)});
  ASSERT_EQ(sorted.size(), 4u);
  EXPECT_EQ(sorted[0].file, "1.png");
  EXPECT_EQ(sorted[1].label, "apple");
  EXPECT_EQ(sorted[2].label, " zebra");
  EXPECT_EQ(sorted[3].file, "10.png");
}

}  // namespace
}  // namespace vantrel

#include "application/core/chat/emoji/picker_rules.h"

namespace vantrel {
namespace {

TEST(PickerRules, ColumnsAndStickerSizes) {
  // Steps of 46 in width add a column from 228 to 366, held between 5 and 8.
  for (auto [w, n] : std::vector<std::pair<double, int>>{{100, 5}, {228, 5}, {274, 6}, {320, 7}, {366, 8}, {2000, 8}})
    EXPECT_EQ(emojiGridColumnCount(w), n) << w;
  for (auto [w, n] : std::vector<std::pair<double, int>>{{300, 4}, {400, 4}, {500, 5}, {600, 6}, {1000, 6}})
    EXPECT_EQ(stickerGridColumnCount(w), n) << w;
  // Dragging starts at 150 and reaches 240 after 140 to the right, so 70 gives 150 + 45 = 195. To
  // the left the slope is gentler, 70 giving 150 - 35 = 115, and the size stops at 80.
  for (auto [dx, size] : std::vector<std::pair<double, double>>{{0, 150}, {70, 195}, {-70, 115}, {140, 240}, {300, 240}, {-300, 80}})
    EXPECT_DOUBLE_EQ(stickerSizeFromDragDx(dx), size) << dx;
  // Vertical movement cancels from 56 on, in either direction.
  EXPECT_FALSE(stickerResizeCancelledByDy(55.9));
  EXPECT_TRUE(stickerResizeCancelledByDy(-56));
  const double big = 300, small = 50, own = 200;
  EXPECT_EQ(stickerSizePanelStart(nullptr, nullptr), 150);
  // The first size wins over the second and is clamped to 240; 150 is used when both are null.
  EXPECT_EQ(stickerSizePanelStart(&big, &own), 240);
  EXPECT_EQ(stickerSizePanelStart(&small, nullptr), 80);
  EXPECT_EQ(stickerSizePanelStart(nullptr, &own), 200);
}

}  // namespace
}  // namespace vantrel
