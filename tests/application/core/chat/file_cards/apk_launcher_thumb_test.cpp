// The sender's side of an Android package message against the development server: the launcher
// icon found in a package the test builds goes up as a picture and names the message's
// thumbnail; packages without an icon, other files and maps that already have one stay as they
// are; a cancelled upload leaves no icon file behind.
#include "application/core/chat/file_cards/apk_launcher_thumb.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <gtest/gtest.h>

#include "application/core/media/media_file_types.h"
#include "application/core/transport/api_client.h"
#include "application/core/upload/upload_private_files.h"
#include "application/core/upload/upload_retries.h"
#include "platform/async/async.h"
#include "support/devserver_fixture.h"
#include "tests/application/core/chat/file_cards/zip_fixture.h"
#include "tests/support/test_env.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string pngBytes(int side) {
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, side, side);
  gdk_pixbuf_fill(pb, 0x3DDC84FF);
  gchar* out = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pb, &out, &size, "png", nullptr, nullptr);
  g_object_unref(pb);
  std::string bytes(out, size);
  g_free(out);
  return bytes;
}

std::string sha256Hex(const std::string& bytes) {
  gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out = hex;
  g_free(hex);
  return out;
}

class ApkLauncherThumbTest : public testsupport::WithDevServer<::testing::Test> {
 protected:
  void SetUp() override {
    UploadPrivateFiles::setRootForTesting(dir_.path() / "private");
    api_ = server_->signedInClient();
  }
  void TearDown() override { UploadPrivateFiles::setRootForTesting({}); }

  fs::path package(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
    const fs::path p = dir_.path() / name;
    testsupport::writeFile(p, testsupport::makeZip(entries));
    return p;
  }
  json attach(const fs::path& local, std::optional<std::string> fileName, json media,
              std::optional<std::string> iconPath = std::nullopt, platform::CancellationToken cancel = {}) {
    auto t = attachApkLauncherThumb(local.string(), std::move(fileName), std::move(media), MediaService(api_), {},
                                    cancel, std::move(iconPath));
    return platform::blockOn(std::move(t), std::chrono::seconds(60));
  }
  std::string storedSha(const std::string& url) {
    return server_->call("GET", "/api/dev/media-sha256/" + url.substr(url.rfind('/') + 1))["sha256"];
  }
  bool privateFolderEmpty() {
    std::error_code ec;
    return fs::is_empty(UploadPrivateFiles::dir(), ec);
  }

  testsupport::TempDir dir_;
  std::shared_ptr<ApiClient> api_;
};

TEST_F(ApkLauncherThumbTest, ThePackagesBestIconBecomesTheThumbnail) {
  const std::string best = pngBytes(48), other = pngBytes(16);
  const fs::path apk = package("Pocket Notes.apk", {{"AndroidManifest.xml", "x"},
                                                    {"res/mipmap-mdpi/ic_launcher.png", other},
                                                    {"res/mipmap-xxxhdpi/ic_launcher.png", best}});
  const json media = attach(apk, "Pocket Notes.apk", json{{"url", "/api/media/file/x"}, {"name", "Pocket Notes.apk"}});
  ASSERT_TRUE(media.contains("thumbUrl")) << media.dump();
  EXPECT_EQ(storedSha(media["thumbUrl"]), sha256Hex(best));
  EXPECT_EQ(media["name"], "Pocket Notes.apk");
  // The icon was extracted into the upload folder and removed; nothing was written beside the package.
  EXPECT_TRUE(privateFolderEmpty());
  EXPECT_FALSE(fs::exists(apk.string() + ".launcher.png"));
}

TEST_F(ApkLauncherThumbTest, OnlyPackagesWithoutAThumbnailAndWithAnIconChange) {
  const fs::path withIcon = package("app.apk", {{"res/mipmap-hdpi/ic_launcher.png", pngBytes(24)}});
  const fs::path noIcon = package("bare.apk", {{"res/mipmap-anydpi/ic_launcher.xml", "<adaptive-icon/>"}});
  const fs::path notZip = dir_.path() / "broken.apk";
  testsupport::writeFile(notZip, "not a zip");
  const json base{{"url", "/api/media/file/y"}};
  struct Case {
    const char* what;
    fs::path local;
    std::optional<std::string> fileName;
    json media;
  } cases[] = {
      {"a thumbnail already", withIcon, "app.apk", json{{"url", "/u"}, {"thumbUrl", "/api/media/file/t"}}},
      {"not a package by name or path", dir_.path() / "notes.pdf", "notes.pdf", base},
      {"no launcher icon", noIcon, "bare.apk", base},
      {"not a ZIP", notZip, "broken.apk", base},
      {"no such file", dir_.path() / "gone.apk", std::nullopt, base},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(attach(c.local, c.fileName, c.media), c.media);
  }
  EXPECT_TRUE(privateFolderEmpty());

  // A package named only by its path counts too.
  const json byPath = attach(withIcon, std::nullopt, base);
  EXPECT_TRUE(byPath.contains("thumbUrl"));
}

TEST_F(ApkLauncherThumbTest, AGivenIconIsUploadedAndKept) {
  const fs::path apk = package("shared.apk", {{"res/mipmap-hdpi/ic_launcher.png", pngBytes(24)}});
  const fs::path icon = dir_.path() / "shared-icon.png";
  const std::string given = pngBytes(32);
  testsupport::writeFile(icon, given);
  const json media = attach(apk, "shared.apk", json{{"url", "/u"}}, icon.string());
  ASSERT_TRUE(media.contains("thumbUrl"));
  EXPECT_EQ(storedSha(media["thumbUrl"]), sha256Hex(given));
  EXPECT_TRUE(fs::exists(icon));
}

TEST_F(ApkLauncherThumbTest, ACancelledUploadPropagatesAndLeavesNoIconFile) {
  const fs::path apk = package("late.apk", {{"res/mipmap-hdpi/ic_launcher.png", pngBytes(24)}});
  platform::CancellationSource source;
  source.cancel();
  std::exception_ptr failure;
  try {
    attach(apk, "late.apk", json{{"url", "/u"}}, std::nullopt, source.token());
  } catch (...) {
    failure = std::current_exception();
  }
  ASSERT_TRUE(failure);
  EXPECT_TRUE(isUploadCancellation(failure));
  EXPECT_TRUE(privateFolderEmpty());
}

TEST(ApkChatMetadata, StampsTheSendersPackageFields) {
  struct Case {
    const char* what;
    std::optional<std::string> appName, fileName, appVersion;
    json expected;
  } cases[] = {
      {"an .apk name", std::nullopt, " Notes.APK ", std::nullopt,
       {{"name", "Notes.APK"}, {"mimeType", kApkMimeType}}},
      {"an app name and version", " Pocket ", "pocket.bin", " 2.1 ",
       {{"name", "pocket.bin"}, {"mimeType", kApkMimeType}, {"appName", "Pocket"}, {"appVersion", "2.1"}}},
      {"a diagnostic capture writes only its name", "Pocket", "trace.mdx", "1.0", {{"name", "trace.mdx"}}},
      {"blank texts", "  ", "  ", "  ", json::object()},
      {"any other file", std::nullopt, "photo.zip", std::nullopt, {{"name", "photo.zip"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    json media = json::object();
    stampApkChatMetadata(media, c.appName, c.fileName, c.appVersion);
    EXPECT_EQ(media, c.expected);
  }
}

}  // namespace
}  // namespace vantrel
