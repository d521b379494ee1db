// The wallpaper store's thumbnail cache against the devserver: a picture of the server's own
// origin is fetched once with the user's credentials and then served from the cache; another
// origin's gets none (the server's file route then refuses it); anything but http(s) is never
// asked for; clearing empties it; the wallpaper folder is never touched.
#include <gtest/gtest.h>

#include <filesystem>

#include "application/core/appearance/chat_wallpaper_downloads.h"
#include "application/services/media/cache/wallpaper_thumb_cache.h"
#include "platform/async/async.h"
#include "support/shared_state_fixture.h"

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

class WallpaperThumbCacheTest : public testsupport::SharedStateTest {
 protected:
  void SetUp() override {
    SharedStateTest::SetUp();
    signIn("demo1@example.com", false);
    server_->call("POST", "/api/dev/wallpaper-mode", {{"mode", "normal"}});  // resets the count
    WallpaperThumbCache::clear();
    std::error_code ec;
    fs::remove_all(chatWallpapersDirectory(), ec);
  }
  int served() { return server_->call("GET", "/api/dev/wallpaper-downloads")["count"]; }
  std::optional<fs::path> fetch(const std::string& url) { return platform::blockOn(WallpaperThumbCache::fetch(api_, url)); }
};

TEST_F(WallpaperThumbCacheTest, OwnPicturesAreFetchedOnceOthersWithoutCredentialsAndClearingEmptiesIt) {
  const auto first = fetch("/api/chat-backgrounds/file/cats/a.png");
  ASSERT_TRUE(first);
  EXPECT_GT(fs::file_size(*first), 0u);
  EXPECT_EQ(served(), 1);
  EXPECT_EQ(fetch("/api/chat-backgrounds/file/cats/a.png"), first) << "the second look is a hit";
  EXPECT_EQ(served(), 1);

  // The same server under another origin: no bearer goes there, so its file route refuses.
  const std::string port = server_->url().substr(server_->url().rfind(':') + 1);
  EXPECT_EQ(fetch("http://localhost:" + port + "/api/chat-backgrounds/file/cats/b.png"), std::nullopt);
  EXPECT_EQ(served(), 1);
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://127.0.0.1/x.png", ""})
    EXPECT_EQ(fetch(url), std::nullopt) << url;

  EXPECT_FALSE(fs::exists(chatWallpapersDirectory() / "cats")) << "thumbnails stay out of the wallpaper folder";
  WallpaperThumbCache::clear();
  EXPECT_FALSE(fs::exists(*first));
  ASSERT_TRUE(fetch("/api/chat-backgrounds/file/cats/a.png"));
  EXPECT_EQ(served(), 2);
}

}  // namespace
