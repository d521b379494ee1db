#include "application/core/chat/file_cards/apk_icon.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/application/core/chat/file_cards/zip_fixture.h"

namespace vantrel {
namespace {

using testsupport::makeZip;

TEST(ApkIcon, ScoresLauncherEntries) {
  struct Case {
    const char* name;
    int score;
  } cases[] = {
      {"res/mipmap-xxxhdpi-v4/ic_launcher.png", 88},
      {"res/mipmap-xxxhdpi-v4/ic_launcher_round.png", 76},
      {"res/drawable-xxhdpi/ic_launcher_foreground.webp", 62},
      {"RES\\MIPMAP-HDPI\\IC_LAUNCHER.PNG", 58},
      {"res/mipmap-anydpi-v26/ic_launcher.xml", -1},
      {"res/mipmap-xxhdpi/ic_launcher_monochrome.png", -1},
      {"res/drawable/splash.png", -1},
      {"../res/mipmap-xxxhdpi/ic_launcher.png", -1},
      {"/res/mipmap-xxxhdpi/ic_launcher.png", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(scoreApkLauncherEntry(c.name), c.score) << c.name;
}

TEST(ApkIcon, TakesTheBestIconAndTheEarlierOnATie) {
  const auto apk = makeZip({
      {"AndroidManifest.xml", "x"},
      {"res/mipmap-hdpi/ic_launcher.png", "hdpi"},
      {"res/mipmap-xxxhdpi/ic_launcher.webp", "first best"},
      {"res/mipmap-xxxhdpi-v4/ic_launcher.png", "second best"},
  });
  auto icon = extractApkLauncherIcon(apk);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->bytes, "first best");
  EXPECT_EQ(icon->extension, "webp");
}

TEST(ApkIcon, HostilePackagesGiveNoIcon) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not a zip", "garbage"},
      {"only adaptive and monochrome", makeZip({{"res/mipmap-anydpi/ic_launcher.xml", "<x/>"},
                                                {"res/mipmap-xxhdpi/ic_launcher_monochrome.png", "m"}})},
      // Tiny once compressed, far past the cap once decompressed.
      {"icon bomb", makeZip({{"res/mipmap-xxxhdpi/ic_launcher.png", std::string(kApkIconMaxBytes + 1, '\0')}})},
      {"empty icon", makeZip({{"res/mipmap-xxxhdpi/ic_launcher.png", ""}})},
  };
  for (const auto& c : cases) EXPECT_FALSE(extractApkLauncherIcon(c.bytes)) << c.what;
}

TEST(ApkIcon, WritesTheIconBesideThePackage) {
  gchar* dir = g_dir_make_tmp("apk-icon-XXXXXX", nullptr);
  const std::string package = std::string(dir) + "/app.apk";
  std::ofstream(package, std::ios::binary) << makeZip({{"res/mipmap-mdpi/ic_launcher.png", "PNGDATA"}});
  const auto path = extractApkLauncherIconToPath(package);
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, package + ".launcher.png");
  std::ifstream in(*path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "PNGDATA");
  EXPECT_FALSE(extractApkLauncherIconToPath(std::string(dir) + "/missing.apk"));
  std::filesystem::remove_all(dir);
  g_free(dir);
}

TEST(ApkIcon, DownloadKeysAndProgressSteps) {
  EXPECT_EQ(apkDownloadKey(std::string(" /api/media/file/9 "), std::string("a.apk")), "/api/media/file/9");
  EXPECT_EQ(apkDownloadKey(std::string(""), std::string(" a.apk ")), "a.apk");
  EXPECT_EQ(apkDownloadKey(std::nullopt, std::string("  ")), "apk");
  EXPECT_DOUBLE_EQ(quantizeApkProgress(1.004), 1.0);
  EXPECT_DOUBLE_EQ(quantizeApkProgress(0.126), 0.13);
  EXPECT_DOUBLE_EQ(quantizeApkProgress(-3), 0.0);
}

}  // namespace
}  // namespace vantrel
