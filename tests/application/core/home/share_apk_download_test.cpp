// The share-APK road against the development server's stand-in for the app-build service: the
// lookup tries the origins in order, the preview and the send share one download, the package
// and its icon land in the temporary directory, a body that is no package is refused and stays
// refused, and no log line carries the token.
#include <gtest/gtest.h>

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "application/core/home/share_apk_download.h"
#include "application/core/home/share_apk_link.h"
#include "platform/async/async.h"
#include "support/devserver_fixture.h"
#include "support/log_capture.h"

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

// The file is read in binary mode so the package bytes compare unchanged. A file that cannot be
// opened gives an empty string, not an error.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Remembered origins and download jobs are process-wide, so they are cleared both before and after
// each test. The scheme and host are pointed at the local development server, whose port is known
// only at run time.
class ShareApkDownload : public testsupport::WithDevServer<::testing::Test> {
 protected:
  void SetUp() override {
    resetShareApkStateForTesting();
    resetShareApkJobsForTesting();
    setShareApkSchemeForTesting("http");
    host_ = "127.0.0.1:" + std::to_string(server_->port());
    setShareApkHostsForTesting(std::vector<std::string>{host_});
  }
  void TearDown() override {
    setShareApkMaxBytesForTesting(std::nullopt);
    resetShareApkStateForTesting();
    resetShareApkJobsForTesting();
  }
  // The fields are taken by value so the token can be added without changing the caller's object.
  // A test calls this again for the same token to change what the server offers in mid-test.
  void share(const std::string& token, nlohmann::json fields) {
    fields["token"] = token;
    server_->call("POST", "/api/dev/share-apk", fields);
  }
  std::string host_;
};

// 40 bytes of a PNG-looking icon.
std::string iconBase64() {
  // The signature is 8 bytes and the filler 32, which makes the 40 bytes the icon file is measured
  // against below.
  const std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(32, 'i');
  // GLib returns a newly allocated string that the caller owns, so it is copied and then released
  // with g_free.
  gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out = b64;
  g_free(b64);
  return out;
}

}  // namespace

TEST_F(ShareApkDownload, PreviewAndSendShareOneDownloadWithItsIcon) {
  const std::string token = "TokA_" + std::string(20, 'a');
  // The values are untidy on purpose: the spaces around the app name must be trimmed, and the
  // space in the artifact name must become an underscore before the .apk ending is added.
  share(token, {{"appName", " Walker "}, {"versionName", "2.1"}, {"artifactName", "walker build"},
                {"fileText", "PK\u0003\u0004walker"}, {"iconBase64", iconBase64()}, {"iconType", "image/png"}});
  LogCapture log;
  const auto preview = platform::blockOn(previewSharedApk(token));
  // The preview only looks up the details and leaves the path empty. That empty path is what makes
  // resolving the item start the download.
  EXPECT_TRUE(preview.path.empty());
  EXPECT_EQ(preview.name, "walker_build.apk");
  EXPECT_EQ(preview.appName, std::optional<std::string>("Walker"));
  EXPECT_EQ(preview.appVersion, std::optional<std::string>("2.1"));
  const auto sent = platform::blockOn(resolveIncomingShareFile(preview));
  const auto again = platform::blockOn(downloadSharedApk(token));
  EXPECT_EQ(sent.path, again.path) << "one download per token";
  EXPECT_EQ(fs::path(sent.path).parent_path(), fs::temp_directory_path());
  // A position of 0 from rfind started at 0 is a prefix test; it never searches the rest of the
  // name.
  EXPECT_EQ(fs::path(sent.path).filename().string().rfind("share_apk_", 0), 0u);
  // The explicit length of 10 is the 4 signature bytes plus the 6 letters of walker.
  EXPECT_EQ(slurp(sent.path), std::string("PK\x03\x04walker", 10));
  EXPECT_EQ(sent.name, "walker_build.apk");
  EXPECT_EQ(sent.shareApkToken, std::optional<std::string>(token));
  ASSERT_TRUE(sent.iconPath.has_value());
  EXPECT_EQ(fs::path(*sent.iconPath).extension(), ".png");
  EXPECT_EQ(fs::file_size(*sent.iconPath), 40u);
  // A downloaded item with its file is sent as it is.
  EXPECT_EQ(platform::blockOn(resolveIncomingShareFile(sent)), sent);
  for (const auto& line : log.lines) EXPECT_EQ(line.find(token), std::string::npos) << line;
  // The files land in the shared temporary directory, so each test removes what it has downloaded.
  fs::remove(sent.path);
  fs::remove(*sent.iconPath);
}

TEST_F(ShareApkDownload, OriginsAreTriedInOrderAndAnUnknownTokenIsNotFound) {
  // A port that refuses connections stands first in the list, so the lookup succeeds only if a
  // failed origin leads on to the next one.
  testsupport::RefusingLoopbackPort dead;
  const std::string deadHost = "127.0.0.1:" + std::to_string(dead.port());
  setShareApkHostsForTesting(std::vector<std::string>{deadHost, host_});
  const std::string token = "TokB_" + std::string(20, 'b');
  share(token, {{"fileText", "PK\u0003\u0004x"}});
  const auto preview = platform::blockOn(previewSharedApk(token));
  EXPECT_EQ(preview.name, "app-release.apk");
  EXPECT_EQ(preview.appName, std::nullopt);
  // The origin that answered is remembered for this token, with its scheme, so the later download
  // can go there directly.
  EXPECT_EQ(rememberedShareApkOrigin(token), std::optional<std::string>("http://" + host_));
  const auto file = platform::blockOn(downloadSharedApk(token));
  EXPECT_EQ(file.name, "app-release.apk") << "from the content-disposition header";
  EXPECT_EQ(file.iconPath, std::nullopt) << "the stand-in has no icon for it";
  fs::remove(file.path);

  const std::string unknown = "TokC_" + std::string(20, 'c');
  // Unlike a failed download, an unknown token is not kept as a result, so sharing it afterwards
  // is enough for the next lookup to succeed.
  EXPECT_THROW(platform::blockOn(previewSharedApk(unknown)), ShareApkNotFound);
  // Not remembered: once the service knows it, a second attempt finds it.
  share(unknown, {{"fileText", "PK\u0003\u0004y"}});
  EXPECT_NO_THROW(platform::blockOn(previewSharedApk(unknown)));
}

TEST_F(ShareApkDownload, ABodyThatIsNoPackageIsRefusedAndStaysRefused) {
  const std::string token = "TokD_" + std::string(20, 'd');
  share(token, {{"artifactName", "evil.apk"}, {"fileText", "<html>an error page</html>"}});
  LogCapture log;
  // The preview succeeds because it never looks at the package body. The HTML text is noticed only
  // when resolving the item downloads it.
  const auto preview = platform::blockOn(previewSharedApk(token));
  EXPECT_THROW(platform::blockOn(resolveIncomingShareFile(preview)), std::runtime_error);
  // The service now serves a package, but the failed job is remembered for the process.
  share(token, {{"artifactName", "evil.apk"}, {"fileText", "PK\u0003\u0004ok"}});
  EXPECT_THROW(platform::blockOn(downloadSharedApk(token)), std::runtime_error);
  // Two calls failed but only one line is logged: the second call got the remembered failure
  // without starting another download.
  EXPECT_EQ(log.count("[ShareApk] download failed: "), 1u);
  for (const auto& line : log.lines) EXPECT_EQ(line.find(token), std::string::npos) << line;
  // The directory is shared with other programs, so only names with the download prefix are opened
  // and checked for the refused body.
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path())) {
    if (entry.path().filename().string().rfind("share_apk_", 0) != 0) continue;
    EXPECT_NE(slurp(entry.path().string()).rfind("<html>", 0), 0u) << "the refused body is not kept";
  }
}

TEST_F(ShareApkDownload, APackageOverTheLimitIsRefusedWithItsOwnFailureAndLeavesNoFile) {
  setShareApkMaxBytesForTesting(4096);
  // Only .apk files are counted, so a stored icon does not change the number.
  auto packages = [] {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path())) {
      const auto name = entry.path().filename().string();
      if (name.rfind("share_apk_", 0) == 0 && entry.path().extension() == ".apk") ++n;
    }
    return n;
  };
  // Packages may already be lying in the directory, so the later checks compare with this starting
  // count and not with zero.
  const std::size_t before = packages();
  struct Case {
    const char* token;
    int bytes;
    bool chunked;
    bool refused;
  } cases[] = {
      {"TokL1_aaaaaaaaaaaaaaaaaaaa", 4096, false, false},  // at the limit
      {"TokL2_bbbbbbbbbbbbbbbbbbbb", 4096, true, false},
      {"TokL3_cccccccccccccccccccc", 4097, false, true},  // refused by its announced length
      {"TokL4_dddddddddddddddddddd", 4097, true, true},   // refused while it streams
  };
  LogCapture log;
  std::size_t kept = 0;
  for (const auto& c : cases) {
    share(c.token, {{"artifactName", "big.apk"}, {"fileBytes", c.bytes}, {"chunked", c.chunked}});
    if (c.refused) {
      // A try block is used instead of EXPECT_THROW because the caught error is examined too: it
      // has to carry the limit in force and must not mention the token.
      try {
        platform::blockOn(downloadSharedApk(c.token));
        ADD_FAILURE() << c.token << " was not refused";
      } catch (const ShareApkTooLarge& e) {
        EXPECT_EQ(e.limit(), 4096u);
        EXPECT_EQ(std::string(e.what()).find(c.token), std::string::npos);
      }
    } else {
      const auto item = platform::blockOn(downloadSharedApk(c.token));
      EXPECT_EQ(fs::file_size(item.path), static_cast<std::uintmax_t>(c.bytes)) << c.token;
      fs::remove(item.path);
      if (item.iconPath) fs::remove(*item.iconPath);
    }
    // An accepted package has been removed by now, so the count must be back at its start for
    // accepted and refused rows alike.
    EXPECT_EQ(packages(), before + kept) << c.token << ": no partial package is left behind";
  }
  for (const auto& line : log.lines)
    for (const auto& c : cases) EXPECT_EQ(line.find(c.token), std::string::npos) << line;
  // Passing nullopt drops the test limit and brings back the built-in one, which the next line
  // confirms.
  setShareApkMaxBytesForTesting(std::nullopt);
  EXPECT_EQ(shareApkMaxBytes(), kShareApkMaxBytes);
  EXPECT_EQ(shareApkTooLargeText(), "The shared app is larger than 256 MB and was not downloaded.");
}
