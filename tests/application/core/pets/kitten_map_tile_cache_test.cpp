// The disk tile cache on a real folder with a small cap: the least recently used tiles go, the
// index survives a kill in the middle of a line, tiles older than 90 days count as missing.
#include <gtest/gtest.h>

#include <fstream>

#include "application/core/pets/kitten_map_tile_cache.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class KittenMapTileCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tile-cache-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::size_t tileFiles() const {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir_)) n += e.path().extension() == ".tile";
    return n;
  }
  fs::path dir_;
  KittenMapTileCache::Clock::time_point t0_ = KittenMapTileCache::Clock::time_point(std::chrono::seconds(1767225600));
};

TEST_F(KittenMapTileCacheTest, TheLeastRecentlyUsedTilesGoBeyondTheCap) {
  KittenMapTileCache cache(dir_, 3000, kKittenMapTileFreshFor);
  const std::string kb(1000, 'x');
  cache.put("http://t/1", kb, t0_);
  cache.put("http://t/2", kb, t0_);
  cache.put("http://t/3", kb, t0_);
  ASSERT_TRUE(cache.get("http://t/1", t0_));  // 1 is now the most recent
  cache.put("http://t/4", kb, t0_);
  EXPECT_FALSE(cache.get("http://t/2", t0_));
  EXPECT_TRUE(cache.get("http://t/1", t0_));
  EXPECT_TRUE(cache.get("http://t/3", t0_));
  EXPECT_TRUE(cache.get("http://t/4", t0_));
  EXPECT_EQ(cache.storedBytes(), 3000u);
  EXPECT_EQ(tileFiles(), 3u);
  // A tile bigger than the whole cap is not kept at all.
  cache.put("http://t/huge", std::string(4000, 'y'), t0_);
  EXPECT_EQ(cache.tileCount(), 3u);
}

TEST_F(KittenMapTileCacheTest, TheIndexStaysWholeAcrossAKillAndStaleTilesAreFetchedAgain) {
  {
    KittenMapTileCache cache(dir_, 1'000'000, kKittenMapTileFreshFor);
    cache.put("http://t/a b", "AAA", t0_);
    cache.put("http://t/b", "BBBB", t0_ + 1h);
    ASSERT_TRUE(cache.get("http://t/a b", t0_ + 2h));
  }
  // Killed while writing: a torn line at the end and a stray half-written tile.
  {
    std::ofstream log(dir_ / KittenMapTileCache::kIndexFile, std::ios::app);
    log << "P 0123abcd.tile 99";
    std::ofstream stray(dir_ / "ffff.tile.part");
    stray << "half";
  }
  KittenMapTileCache again(dir_, 1'000'000, kKittenMapTileFreshFor);
  EXPECT_EQ(again.get("http://t/a b", t0_ + 3h), std::optional<std::string>("AAA"));
  EXPECT_EQ(again.get("http://t/b", t0_ + 3h), std::optional<std::string>("BBBB"));
  EXPECT_EQ(again.storedBytes(), 7u);
  EXPECT_FALSE(fs::exists(dir_ / "ffff.tile.part"));
  // Ninety days after it was stored a tile is no longer served; a new copy is.
  EXPECT_TRUE(again.get("http://t/a b", t0_ + kKittenMapTileFreshFor));
  EXPECT_FALSE(again.get("http://t/a b", t0_ + kKittenMapTileFreshFor + 1s));
  again.put("http://t/a b", "NEW", t0_ + kKittenMapTileFreshFor + 2s);
  EXPECT_EQ(again.get("http://t/a b", t0_ + kKittenMapTileFreshFor + 3s), std::optional<std::string>("NEW"));
  // A file removed from outside (the storage page's clear) is a miss, not an error.
  again.clear();
  EXPECT_EQ(again.storedBytes(), 0u);
  EXPECT_FALSE(again.get("http://t/b", t0_ + 3h));
  EXPECT_TRUE(fs::is_directory(dir_));
}

TEST_F(KittenMapTileCacheTest, ManyUsesCompactTheIndex) {
  KittenMapTileCache cache(dir_, 1'000'000, kKittenMapTileFreshFor);
  cache.put("http://t/1", "1", t0_);
  cache.put("http://t/2", "2", t0_);
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(cache.get(i % 2 ? "http://t/1" : "http://t/2", t0_));
  std::ifstream log(dir_ / KittenMapTileCache::kIndexFile);
  std::size_t lines = 0;
  for (std::string l; std::getline(log, l);) ++lines;
  EXPECT_LT(lines, 80u);
  KittenMapTileCache again(dir_, 1'000'000, kKittenMapTileFreshFor);
  EXPECT_EQ(again.tileCount(), 2u);
}

}  // namespace
}  // namespace vantrel
