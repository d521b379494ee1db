#include "application/core/local_db/row_positions.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vantrel {
namespace {

using Stored = std::vector<std::optional<std::int64_t>>;
constexpr std::int64_t G = kRowPositionGap;
constexpr auto none = std::nullopt;

// How many stored numbers the placement changed; -1 when it numbered the whole list again.
int changed(const Stored& stored, const std::vector<std::int64_t>& placed) {
  bool renumbered = true;
  for (std::size_t i = 0; i < placed.size(); ++i) renumbered = renumbered && placed[i] == static_cast<std::int64_t>(i) * G;
  int n = 0;
  for (std::size_t i = 0; i < stored.size(); ++i) n += stored[i] && *stored[i] != placed[i];
  return renumbered && n > 0 ? -1 : n;
}

TEST(RowPositions, KeepTheLongestRunInOrderAndPutTheRestBetween) {
  constexpr std::int64_t big = std::int64_t{1} << 62;
  struct Case {
    std::string what;
    Stored stored;
    int changed;
  };
  const std::vector<Case> cases = {
      {"empty", {}, 0},
      {"in order", {0, G, 2 * G}, 0},
      {"the last to the top", {3 * G, 0, G, 2 * G}, 1},
      {"the first to the bottom", {G, 2 * G, 0}, 1},
      {"new ones at both ends and between", {none, 0, none, G, none}, 0},
      {"reversed", {3, 2, 1, 0}, 3},
      {"a repeated number", {5, 5, 6 * G}, 1},
      {"nothing stored", {none, none}, 0},
      {"no room between two numbers", {0, none, 1}, -1},
      {"a move between two numbers next to each other", {1, 5, 2}, -1},
      {"numbers at the limits", {big, none}, -1},
      {"the lowest possible number", {std::numeric_limits<std::int64_t>::min(), 0}, -1},
  };
  for (const auto& c : cases) {
    const auto placed = placeRows(c.stored);
    ASSERT_EQ(placed.size(), c.stored.size()) << c.what;
    for (std::size_t i = 1; i < placed.size(); ++i) EXPECT_LT(placed[i - 1], placed[i]) << c.what << " at " << i;
    EXPECT_EQ(changed(c.stored, placed), c.changed) << c.what;
  }
  EXPECT_EQ(placeRows({none, 0, none, 2 * G, none}), (std::vector<std::int64_t>{-G, 0, G, 2 * G, 3 * G}));
  EXPECT_EQ(placeRows({none, none}), (std::vector<std::int64_t>{0, G}));
}

// One row placed alone, as a new row beside stored ones or a move to the front.
TEST(RowPositions, OneRowGoesBetweenItsNeighboursOrNowhere) {
  struct Case {
    std::optional<std::int64_t> before, after, placed;
  };
  const std::vector<Case> cases = {
      {none, none, 0},
      {5 * G, none, 6 * G},
      {none, -3 * G, -4 * G},
      {0, G, G / 2},
      {0, 2, 1},
      {0, 1, none},                                  // no room
      {kRowPositionLimit - G, none, none},            // the ends stop growing at the limit
      {none, -kRowPositionLimit + G, none},
      {std::numeric_limits<std::int64_t>::min(), 0, none},
  };
  for (const auto& c : cases)
    EXPECT_EQ(positionBetween(c.before, c.after), c.placed)
        << (c.before ? std::to_string(*c.before) : "-") << " / " << (c.after ? std::to_string(*c.after) : "-");
}

}  // namespace
}  // namespace vantrel
