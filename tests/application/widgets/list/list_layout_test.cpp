// The list's layout arithmetic: positions from heights and paddings, estimates until measured,
// the height cache, and the anchoring that keeps what the viewport shows in place.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "application/widgets/list/list_layout.h"

using vantrel::ListLayout;

namespace {

std::vector<std::string> keys(int from, int to) {
  std::vector<std::string> k;
  for (int i = from; i < to; ++i) k.push_back("m" + std::to_string(i));
  return k;
}

// Rows of 40 px each, 8 px paddings, a 400 px viewport.
ListLayout fortyPx(int rows) {
  ListLayout l([](const std::string&) { return 40.0; });
  l.setPadding(8, 8);
  l.reset(keys(0, rows));
  l.setViewport(400);
  return l;
}

// Where a key's row sits relative to the viewport's leading edge.
double onScreen(const ListLayout& l, const std::string& key) { return l.startOf(*l.indexOf(key)) - l.offset(); }

TEST(ListLayout, PositionsFollowHeightsAndPaddings) {
  ListLayout l;
  l.setPadding(5, 7);
  l.reset({"a", "b", "c"});
  l.setMeasured(0, 10);
  l.setMeasured(1, 20);
  l.setMeasured(2, 30);
  EXPECT_DOUBLE_EQ(l.startOf(0), 5);
  EXPECT_DOUBLE_EQ(l.startOf(1), 15);
  EXPECT_DOUBLE_EQ(l.startOf(2), 35);
  EXPECT_DOUBLE_EQ(l.endOf(2), 65);
  EXPECT_DOUBLE_EQ(l.extent(), 72);
  struct Hit {
    double position;
    std::size_t index;
  };
  for (const Hit& h : std::vector<Hit>{{0, 0}, {4.9, 0}, {5, 0}, {14.9, 0}, {15, 1}, {34.9, 1}, {35, 2}, {64, 2}, {100, 2}}) {
    EXPECT_EQ(l.indexAt(h.position), h.index) << "at " << h.position;
  }
  struct Span {
    double from, to;
    bool empty;
    std::size_t first, last;
  };
  for (const Span& s : std::vector<Span>{{0, 5, true, 0, 0},
                                         {0, 6, false, 0, 0},
                                         {14, 16, false, 0, 1},
                                         {15, 35, false, 1, 1},
                                         {-100, 1000, false, 0, 2},
                                         {65, 80, true, 0, 0}}) {
    auto r = l.rangeBetween(s.from, s.to);
    EXPECT_EQ(r.empty, s.empty) << s.from << ".." << s.to;
    if (!r.empty) {
      EXPECT_EQ(r.first, s.first) << s.from << ".." << s.to;
      EXPECT_EQ(r.last, s.last) << s.from << ".." << s.to;
    }
  }
}

TEST(ListLayout, ZeroHeightRowsTakeNoSpaceAndAnEmptyListHasOnlyPaddings) {
  ListLayout empty;
  empty.setPadding(8, 8);
  empty.setViewport(300);
  EXPECT_DOUBLE_EQ(empty.extent(), 16);
  EXPECT_DOUBLE_EQ(empty.maxOffset(), 0);
  EXPECT_TRUE(empty.visibleRange().empty);

  ListLayout l([](const std::string& k) { return k == "hidden" ? 0.0 : 40.0; });
  l.reset({"a", "hidden", "b"});
  EXPECT_DOUBLE_EQ(l.startOf(2), 40);
  EXPECT_EQ(l.indexAt(40), 2u);
}

TEST(ListLayout, EstimatesHoldUntilMeasuredAndMeasurementsAreCachedByKey) {
  int asked = 0;
  ListLayout l([&](const std::string& key) {
    ++asked;
    return key == "tall" ? 120.0 : 30.0;
  });
  l.reset({"a", "tall", "b"});
  EXPECT_EQ(asked, 3);
  EXPECT_DOUBLE_EQ(l.heightAt(1), 120);
  EXPECT_FALSE(l.isMeasured(1));
  l.setMeasured(1, 64);
  EXPECT_TRUE(l.isMeasured(1));
  EXPECT_DOUBLE_EQ(l.extent(), 124);

  // A key that leaves and comes back keeps its measured height and is not estimated again.
  l.remove(1, 1);
  EXPECT_DOUBLE_EQ(l.extent(), 60);
  l.insert(1, {"tall"});
  EXPECT_DOUBLE_EQ(l.heightAt(1), 64);
  EXPECT_TRUE(l.isMeasured(1));
  l.reset({"tall", "c"});
  EXPECT_DOUBLE_EQ(l.heightAt(0), 64);
  EXPECT_EQ(asked, 4);  // only "c" was new

  // Changed content: the old height stands in until the row is measured again.
  l.invalidate(0);
  EXPECT_FALSE(l.isMeasured(0));
  EXPECT_DOUBLE_EQ(l.heightAt(0), 64);
  EXPECT_FALSE(l.cachedHeight("tall").has_value());
  // A new width makes every height stale.
  l.setMeasured(0, 70);
  l.setMeasured(1, 30);
  l.invalidateAll();
  EXPECT_FALSE(l.isMeasured(0));
  EXPECT_FALSE(l.isMeasured(1));
  EXPECT_DOUBLE_EQ(l.heightAt(0), 70);
}

TEST(ListLayout, IndexOfFollowsInsertsAndRemovals) {
  ListLayout l;
  l.reset(keys(0, 10));
  ASSERT_EQ(l.indexOf("m3"), std::optional<std::size_t>(3));  // builds the index
  l.insert(0, {"n0", "n1"});
  l.insert(l.size(), {"old"});
  l.remove(5, 3);  // m3, m4, m5
  l.insert(4, {"mid"});
  for (std::size_t i = 0; i < l.size(); ++i) EXPECT_EQ(l.indexOf(l.keyAt(i)), std::optional<std::size_t>(i)) << l.keyAt(i);
  for (const char* gone : {"m3", "m4", "m5"}) EXPECT_FALSE(l.indexOf(gone).has_value()) << gone;
  l.reset({"x", "m0"});
  EXPECT_EQ(l.indexOf("m0"), std::optional<std::size_t>(1));
  EXPECT_FALSE(l.indexOf("n0").has_value());
}

// Long runs of edits at the ends and in between (a chat's new rows below, older pages and a
// loader above, deletes anywhere): positions, hit tests and sums stay those of a plain scan.
TEST(ListLayout, RandomEditsKeepIndexAndSumsOfAPlainScan) {
  std::mt19937 random(11);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  ListLayout l([](const std::string& k) { return 20.0 + static_cast<double>(k.size()); });
  l.setPadding(8, 8);
  l.reset(keys(0, 300));
  std::vector<std::string> gone;
  int next = 300;
  for (int step = 0; step < 600; ++step) {
    const std::size_t n = l.size();
    std::vector<std::string> fresh;
    for (std::size_t k = pick(step % 7 == 0 ? 60 : 3) + 1; k > 0; --k) fresh.push_back("m" + std::to_string(next++));
    const std::size_t what = pick(n < 50 ? 4 : 9);
    switch (what) {
      case 0: l.insert(0, fresh); break;
      case 1: l.insert(std::min<std::size_t>(1, n), fresh); break;
      case 2: l.insert(n, fresh); break;
      case 3: l.insert(pick(n + 1), fresh); break;
      case 4: {
        const std::size_t at = pick(n), count = std::min(n - at, pick(5) + 1);
        for (std::size_t i = at; i < at + count; ++i) gone.push_back(l.keyAt(i));
        l.remove(at, count);
        break;
      }
      case 5:
      case 6: {
        const std::size_t at = what == 5 ? n - 1 : 0;
        gone.push_back(l.keyAt(at));
        l.remove(at, 1);
        break;
      }
      case 7: l.setMeasured(pick(n), static_cast<double>(pick(200))); break;
      default: break;
    }
    // Sometimes the index is looked at only later, as a list that was just reset builds it anew.
    if (step % 50 == 49) {
      std::vector<std::string> all;
      for (std::size_t i = 0; i < l.size(); ++i) all.push_back(l.keyAt(i));
      l.reset(all);
      continue;
    }
    double start = 8;
    for (std::size_t i = 0; i < l.size(); ++i) {
      ASSERT_EQ(l.indexOf(l.keyAt(i)), std::optional<std::size_t>(i)) << "step " << step << " row " << i;
      ASSERT_EQ(l.startOf(i), start) << "step " << step << " row " << i;
      if (l.heightAt(i) > 0) {
        ASSERT_EQ(l.indexAt(start), i) << "step " << step << " row " << i;
      }
      start += l.heightAt(i);
    }
    ASSERT_EQ(l.extent(), start + 8) << "step " << step;
    for (const auto& key : gone) ASSERT_FALSE(l.indexOf(key).has_value()) << key;
  }
}

TEST(ListLayout, NonsenseEstimatesAndMeasurementsCountAsZero) {
  ListLayout l([](const std::string& k) { return k == "nan" ? std::nan("") : -5.0; });
  l.reset({"nan", "negative"});
  EXPECT_DOUBLE_EQ(l.extent(), 0);
  l.setMeasured(0, std::numeric_limits<double>::infinity());
  EXPECT_DOUBLE_EQ(l.heightAt(0), 0);
}

// Each edit, from a given offset: where the offset ends and whether the row at the viewport's
// leading edge stayed where it was on screen.
struct AnchorCase {
  const char* name;
  double offset;
  std::function<void(ListLayout&)> edit;
  double expectedOffset;
};

TEST(ListLayout, EditsKeepTheReadingPositionUnlessAtTheLeadingEdge) {
  const std::vector<AnchorCase> cases = {
      {"new row at the newest end, at the bottom: it shows", 0, [](ListLayout& l) { l.insert(0, {"n"}); }, 0},
      {"new row at the newest end, 5 px up: it pushes into view", 5, [](ListLayout& l) { l.insert(0, {"n"}); }, 5},
      {"new row at the newest end, at the threshold", 8, [](ListLayout& l) { l.insert(0, {"n"}); }, 8},
      {"new row at the newest end, reading history", 300, [](ListLayout& l) { l.insert(0, {"n"}); }, 340},
      {"three new rows, reading history", 300, [](ListLayout& l) { l.insert(0, {"n1", "n2", "n3"}); }, 420},
      {"older page at the oldest end", 300, [](ListLayout& l) { l.insert(l.size(), keys(100, 150)); }, 300},
      {"older page while at the bottom", 0, [](ListLayout& l) { l.insert(l.size(), keys(100, 150)); }, 0},
      {"gap filled below the viewport", 300, [](ListLayout& l) { l.insert(2, {"g1", "g2"}); }, 380},
      {"row above the viewport measured taller", 300, [](ListLayout& l) { l.setMeasured(30, 200); }, 300},
      {"row below the viewport measured taller", 300, [](ListLayout& l) { l.setMeasured(1, 100); }, 360},
      {"row below the viewport measured, at the bottom", 0, [](ListLayout& l) { l.setMeasured(0, 100); }, 0},
      {"row below the viewport removed", 300, [](ListLayout& l) { l.remove(1, 2); }, 220},
      {"rows above the viewport removed", 300, [](ListLayout& l) { l.remove(30, 5); }, 300},
      {"newest row removed, at the bottom", 0, [](ListLayout& l) { l.remove(0, 1); }, 0},
      {"reload of the same rows", 300, [](ListLayout& l) { l.reset(keys(0, 60)); }, 300},
      {"reload with two newer rows", 300,
       [](ListLayout& l) {
         auto k = keys(0, 60);
         k.insert(k.begin(), {"n1", "n2"});
         l.reset(k);
       },
       380},
  };
  for (const auto& c : cases) {
    auto l = fortyPx(60);
    l.jumpTo(c.offset);
    const std::string anchor = l.keyAt(l.indexAt(l.offset()));
    const double before = onScreen(l, anchor);
    c.edit(l);
    EXPECT_DOUBLE_EQ(l.offset(), c.expectedOffset) << c.name;
    if (c.offset > l.stickThreshold() && l.indexOf(anchor)) {
      EXPECT_DOUBLE_EQ(onScreen(l, anchor), before) << c.name << ": the visible row moved";
    }
  }
}

TEST(ListLayout, RemovingTheAnchorRowBringsTheNextOlderRowToTheEdge) {
  auto l = fortyPx(60);
  l.jumpTo(330);  // inside row 8 (328..368)
  ASSERT_EQ(l.indexAt(l.offset()), 8u);
  l.remove(8, 1);
  EXPECT_DOUBLE_EQ(l.offset(), 328);
  EXPECT_EQ(l.keyAt(l.indexAt(l.offset())), "m9");
}

TEST(ListLayout, TheOffsetStaysWithinTheContent) {
  auto l = fortyPx(20);  // 816 px of content
  EXPECT_DOUBLE_EQ(l.maxOffset(), 416);
  l.jumpTo(10'000);
  EXPECT_DOUBLE_EQ(l.offset(), 416);
  l.jumpTo(-3);
  EXPECT_DOUBLE_EQ(l.offset(), 0);
  l.jumpTo(std::nan(""));
  EXPECT_DOUBLE_EQ(l.offset(), 0);
  // Older rows measured smaller while at the oldest end: the offset follows the shrinking end.
  l.jumpTo(416);
  for (std::size_t i = 10; i < 20; ++i) l.setMeasured(i, 20);
  EXPECT_DOUBLE_EQ(l.maxOffset(), 216);
  EXPECT_DOUBLE_EQ(l.offset(), 216);
  // Shorter than the viewport: nothing to scroll, rows sit at the leading edge.
  auto shortList = fortyPx(3);
  EXPECT_DOUBLE_EQ(shortList.maxOffset(), 0);
  // A taller viewport keeps the distance from the leading edge.
  l.jumpTo(100);
  l.setViewport(500);
  EXPECT_DOUBLE_EQ(l.offset(), 100);
}

TEST(ListLayout, RevealPutsARowAtItsAlignment) {
  auto l = fortyPx(100);  // row i starts at 8 + 40 i
  struct Case {
    std::size_t index;
    double alignment;
    double offset;
  };
  for (const Case& c : std::vector<Case>{{50, 0, 2008},        // its leading edge at the bottom
                                         {50, 1, 2008 - 360},  // its trailing edge at the top
                                         {50, 0.35, 2008 - 0.35 * 360},
                                         {0, 1, 0},             // clamped at the newest end
                                         {99, 0, 4016 - 400}}) {  // clamped at the oldest end
    EXPECT_DOUBLE_EQ(l.offsetToReveal(c.index, c.alignment), c.offset) << c.index << " at " << c.alignment;
  }
  // A row taller than the viewport: 0 shows its leading part, 1 its trailing part.
  l.setMeasured(50, 1000);
  EXPECT_DOUBLE_EQ(l.offsetToReveal(50, 0), 2008);
  EXPECT_DOUBLE_EQ(l.offsetToReveal(50, 1), 2008 + 600);
}

TEST(ListLayout, HitsAndSumsOverTenThousandMixedRowsMatchAPlainScan) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> height(0, 300);
  ListLayout l([](const std::string&) { return 60.0; });
  l.setPadding(8, 8);
  l.reset(keys(0, 10'000));
  std::vector<double> heights(10'000, 60);
  for (int k = 0; k < 4000; ++k) {
    const auto i = static_cast<std::size_t>(random() % 10'000);
    heights[i] = height(random);
    l.setMeasured(i, heights[i]);
  }
  double start = 8;
  for (std::size_t i = 0; i < heights.size(); ++i) {
    ASSERT_NEAR(l.startOf(i), start, 1e-6) << i;
    if (heights[i] > 0) {
      ASSERT_EQ(l.indexAt(start + heights[i] / 2), i) << i;
    }
    start += heights[i];
  }
  EXPECT_NEAR(l.extent(), start + 8, 1e-6);
}

TEST(ListLayout, RealisedRowsAreBoundedByTheViewportNotTheLength) {
  for (int rows : {100, 10'000}) {
    auto l = fortyPx(rows);
    for (double offset : {0.0, 2000.0, l.maxOffset()}) {
      l.jumpTo(offset);
      // 400 px of viewport and 1200 px either side, 40 px rows: at most 80 rows and a partial one.
      EXPECT_LE(l.realiseRange(1200).count(), 81u) << rows << " rows at " << offset;
    }
  }
}

}  // namespace
