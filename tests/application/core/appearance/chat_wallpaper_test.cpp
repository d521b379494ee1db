#include <gtest/gtest.h>

#include "application/core/appearance/chat_wallpaper.h"

using namespace vantrel;

TEST(ChatWallpaperRules, PhotoIdsAndTheirFiles) {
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
  s.wallpaperDimTint = "purple";
  EXPECT_EQ(resolveChatWallpaperDimTint(s), WallpaperDimTint::white);
  s.wallpaperIds = std::vector<std::string>{"photo:a/b.jpg"};
  EXPECT_TRUE(resolveChatWallpaperPlaylist(s).empty());
  s.wallpaperIds->push_back("photo:a/c.jpg");
  EXPECT_EQ(resolveChatWallpaperPlaylist(s).size(), 2u);
  EXPECT_EQ(wallpaperDimTintColour(WallpaperDimTint::gray), 0xFF9E9EA3u);
}
