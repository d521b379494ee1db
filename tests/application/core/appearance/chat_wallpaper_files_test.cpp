// Wallpaper files against the devserver: ids from the server never make a path outside the
// wallpaper folder, a download cut off midway leaves nothing that counts as present (and no
// leftover), and two asks for one file download it once.
#include <gtest/gtest.h>

#include <filesystem>

#include "application/core/appearance/chat_wallpaper.h"
#include "application/core/appearance/chat_wallpaper_downloads.h"
#include "platform/async/async.h"
#include "support/main_loop_pumps.h"
#include "support/shared_state_fixture.h"

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

class ChatWallpaperFilesTest : public testsupport::SharedStateTest {
 protected:
  // The base fixture goes first, because signing in and the mode call need what it sets up;
  // TearDown runs in the opposite order. The folder is emptied so that files from an earlier run
  // cannot count as present.
  void SetUp() override {
    SharedStateTest::SetUp();
    signIn("demo1@example.com", false);
    std::error_code ec;
    fs::remove_all(chatWallpapersDirectory(), ec);
    server_->call("POST", "/api/dev/wallpaper-mode", {{"mode", "normal"}});
  }
  void TearDown() override {
    server_->call("POST", "/api/dev/wallpaper-mode", {{"mode", "normal"}});
    SharedStateTest::TearDown();
  }
  // Lists regular files only, relative to dir. A missing folder and one that holds just empty
  // subfolders both give an empty list.
  std::vector<std::string> filesUnder(const fs::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::exists(dir, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (it->is_regular_file()) out.push_back(it->path().lexically_relative(dir).string());
    return out;
  }
  std::optional<std::string> ensure(const std::string& id) {
    return platform::blockOn(ensureLocalWallpaperPath(api_, id));
  }
};

TEST_F(ChatWallpaperFilesTest, HostileIdsWriteNothingOutsideTheWallpaperFolder) {
  const fs::path dir = chatWallpapersDirectory();
  // The snapshot covers the parent folder, so a file that slipped out by one level would show up
  // in the comparison.
  const fs::path outside = dir.parent_path();
  const auto before = filesUnder(outside);
  // The ids try dot segments, backslashes, control characters and empty segments. In the first one
  // the part after "cats/" is "/etc/x"; joining an absolute path to an fs::path discards the left
  // side, so it would land in /etc, which is checked below.
  for (const char* id : {"photo:cats//etc/x", "photo:cats/../x", "photo:cats/a/../../../x", "photo:cats\\..\\x/y",
                         "photo:cats/..\\..\\x", "photo:./x", "photo:cats/./x", "photo:cats/a\nb", "photo:cats/a\x01",
                         "photo:cats/a//b"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(localWallpaperFileFor(id));
    EXPECT_EQ(ensure(id), std::nullopt);
  }
  EXPECT_FALSE(fs::exists("/etc/x"));
  EXPECT_EQ(filesUnder(outside), before) << "nothing new beside the folder";
  EXPECT_TRUE(filesUnder(dir).empty());
  // A bad id is refused before the network, not merely when the file is written.
  EXPECT_EQ(server_->call("GET", "/api/dev/wallpaper-downloads")["count"], 0) << "never asked for";
  // A plain nested name still works.
  const auto file = localWallpaperFileFor("photo:nature/sub/lake.png");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->lexically_relative(dir), "nature/sub/lake.png");
}

TEST_F(ChatWallpaperFilesTest, ACutOffDownloadLeavesNothingPresentAndOneFileDownloadsOnce) {
  server_->call("POST", "/api/dev/wallpaper-mode", {{"mode", "truncate"}});
  EXPECT_EQ(ensure("photo:nature/lake.png"), std::nullopt);
  // Asks the lookup as well, since a cut file left under its final name would be taken for a
  // complete wallpaper from then on.
  EXPECT_EQ(localPathForWallpaperId("photo:nature/lake.png"), std::nullopt);
  EXPECT_TRUE(filesUnder(chatWallpapersDirectory()).empty()) << "no partial file, no leftover";

  server_->call("POST", "/api/dev/wallpaper-mode", {{"mode", "normal"}});
  // Both asks are made before either is waited for, so the caller does not put them in sequence;
  // they must still end with the same path and one download.
  auto first = ensureLocalWallpaperPath(api_, "photo:nature/lake.png");
  auto second = ensureLocalWallpaperPath(api_, "photo:nature/lake.png");
  const auto a = platform::blockOn(std::move(first));
  const auto b = platform::blockOn(std::move(second));
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);
  EXPECT_GT(fs::file_size(*a), 0u);
  EXPECT_EQ(server_->call("GET", "/api/dev/wallpaper-downloads")["count"], 1) << "one download for both";
  EXPECT_EQ(filesUnder(chatWallpapersDirectory()), (std::vector<std::string>{"nature/lake.png"}));
}

}  // namespace
