/*
 * Checks the rules that turn stored wallpaper settings into what the chat uses: which ids name a
 * photo, and how opacity, tint, playlist, interval and shuffle are resolved. The resolvers read
 * one ConversationMeState, which a test changes step by step, so a check depends on the fields set
 * above it. Shuffling is random, so its rules are checked over many runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "application/core/appearance/chat_wallpaper.h"

using namespace vantrel;

TEST(ChatWallpaperRules, PhotoIdsAndTheirFiles) {
  // A photo id needs both a folder and a file name after "photo:". So "photo:nature" and
  // "photo:nature/" fail for want of a file, "photo:/lake.png" for want of a folder, and any ".."
  // is refused.
  struct Case {
    std::optional<std::string> id;
    bool photo;
  } cases[] = {{"photo:nature/lake.png", true},  {"photo:nature/sub/lake.png", true}, {"photo:/lake.png", false},
               {"photo:nature/", false},         {"photo:nature", false},            {"gradient:blue", false},
               {"photo:../etc/passwd", false},   {"photo:a/../../x", false},         {std::nullopt, false}};
  for (const auto& c : cases) EXPECT_EQ(isPhotoWallpaperId(c.id), c.photo) << c.id.value_or("none");
  const auto file = localWallpaperFileFor("photo:nature/sub/lake.png");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->parent_path().filename(), "sub");
  EXPECT_FALSE(localWallpaperFileFor("photo:../x/y"));
}

TEST(ChatWallpaperRules, OpacityTintAndPlaylist) {
  // Rounds to two decimals and keeps the result between 0.01 and 1: 0.456 gives 0.46, 0 gives 0.01
  // and 3 gives 1.0.
  EXPECT_DOUBLE_EQ(clampWallpaperOpacity(0.456), 0.46);
  EXPECT_DOUBLE_EQ(clampWallpaperOpacity(0), 0.01);
  EXPECT_DOUBLE_EQ(clampWallpaperOpacity(3), 1.0);
  ConversationMeState s;
  EXPECT_EQ(resolveChatWallpaperId(s), std::nullopt);
  s.wallpaperOpacity = 0.8;
  s.wallpaperDimTint = "black";
  // Without a photo: the defaults, whatever is stored.
  EXPECT_DOUBLE_EQ(resolveChatWallpaperOpacity(s), 0.3);
  EXPECT_EQ(resolveChatWallpaperDimTint(s), WallpaperDimTint::white);
  s.wallpaperId = "photo:a/b.jpg";
  EXPECT_DOUBLE_EQ(resolveChatWallpaperOpacity(s), 0.8);
  EXPECT_EQ(resolveChatWallpaperDimTint(s), WallpaperDimTint::black);
  // An unknown tint name falls back to white, the same default as without a photo.
  s.wallpaperDimTint = "purple";
  EXPECT_EQ(resolveChatWallpaperDimTint(s), WallpaperDimTint::white);
  // One photo is no playlist, so the result is empty; the second id makes it one of two.
  s.wallpaperIds = std::vector<std::string>{"photo:a/b.jpg"};
  EXPECT_TRUE(resolveChatWallpaperPlaylist(s).empty());
  s.wallpaperIds->push_back("photo:a/c.jpg");
  EXPECT_EQ(resolveChatWallpaperPlaylist(s).size(), 2u);
  EXPECT_EQ(wallpaperDimTintColour(WallpaperDimTint::gray), 0xFF9E9EA3u);
}

TEST(ChatWallpaperRules, RotationSecondsShuffleAndLifecycleGate) {
  ConversationMeState s;
  EXPECT_EQ(resolveChatWallpaperRotateSeconds(s), 60);
  EXPECT_FALSE(resolveChatWallpaperShuffle(s));  // no playlist
  // Stored seconds are held between 15 and 3600: 5 becomes 15, 90 stays and 4000 becomes 3600.
  // With nothing stored the interval is 60.
  for (auto [stored, want] : {std::pair<std::int64_t, std::int64_t>{5, 15}, {10, 15}, {60, 60}, {90, 90}, {4000, 3600}, {7200, 3600}}) {
    s.wallpaperRotateSeconds = stored;
    EXPECT_EQ(resolveChatWallpaperRotateSeconds(s), want) << stored;
  }
  s.wallpaperIds = std::vector<std::string>{"photo:a/1.png", "photo:a/2.png"};
  EXPECT_TRUE(resolveChatWallpaperShuffle(s));  // on unless switched off
  s.wallpaperShuffle = false;
  EXPECT_FALSE(resolveChatWallpaperShuffle(s));
  // An unknown lifecycle counts as running, so the rotation is not held up before the first state
  // arrives. An inactive app still ticks.
  EXPECT_TRUE(wallpaperRotationLifecycleAllowsTicks(std::nullopt));
  EXPECT_TRUE(wallpaperRotationLifecycleAllowsTicks(AppLifecycle::resumed));
  EXPECT_TRUE(wallpaperRotationLifecycleAllowsTicks(AppLifecycle::inactive));
  EXPECT_FALSE(wallpaperRotationLifecycleAllowsTicks(AppLifecycle::paused));
  EXPECT_FALSE(wallpaperRotationLifecycleAllowsTicks(AppLifecycle::hidden));
  EXPECT_FALSE(wallpaperRotationLifecycleAllowsTicks(AppLifecycle::detached));
}

TEST(ChatWallpaperRules, ShuffledCyclesKeepTheLastPhotoOffTheFront) {
  // With two photos the rule leaves a single order, so the result is exact. A lone photo has to
  // open the cycle even though it was also the last.
  EXPECT_EQ(shuffleWallpaperCycle({"a", "b"}, std::string("a")), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(shuffleWallpaperCycle({"a"}, std::string("a")), (std::vector<std::string>{"a"}));
  const std::vector<std::string> ids{"a", "b", "c", "d", "e"};
  std::set<std::size_t> placesOfA;
  // If the four allowed places are equally likely, the chance that 400 rounds miss one of them is
  // about 4 * 0.75^400, which is practically zero.
  for (int i = 0; i < 400; ++i) {
    auto cycle = shuffleWallpaperCycle(ids, std::string("a"));
    ASSERT_NE(cycle.front(), "a");
    // ids is already in sorted order, so equality here proves that no photo was lost or doubled.
    auto sorted = cycle;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, ids);
    placesOfA.insert(static_cast<std::size_t>(std::find(cycle.begin(), cycle.end(), "a") - cycle.begin()));
  }
  // Anywhere but the front, the end included.
  EXPECT_EQ(placesOfA, (std::set<std::size_t>{1, 2, 3, 4}));
}
