// A picture sent into an end-to-end chat against the development server: prepared by the
// encrypted rule (scaled JPEG, full-size JPEG for the HQ copy), encrypted whole under two keys,
// uploaded under names and a type that reveal nothing, and opened again through the media cache.
#include "application/services/upload/chat/chat_image_upload.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include "application/core/transport/api_client.h"
#include "application/e2e/media/e2e_private_files.h"
#include "application/services/media/cache/media_cache.h"
#include "platform/async/async.h"
#include "support/devserver_fixture.h"
#include "tests/support/test_env.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Reads the size from the file's header without decoding the picture. A missing or unrecognised
// file leaves both numbers at 0, so a comparison with a real size fails.
std::pair<int, int> pictureSize(const fs::path& p) {
  int w = 0, h = 0;
  gdk_pixbuf_get_file_info(p.c_str(), &w, &h);
  return {w, h};
}

class ChatImageUploadTest : public testsupport::WithDevServer<::testing::Test> {
 protected:
  // The cache and the private folder are moved into the test's own directory before anything is
  // sent, so the check for leftovers sees this test's files alone.
  void SetUp() override {
    MediaCache::setRootsForTesting(dir_.path() / "support", dir_.path() / "cache");
    E2ePrivateFiles::setRootForTesting(dir_.path() / "private");
    api_ = server_->signedInClient();
  }
  void TearDown() override {
    // Flushed while the roots still point into the test's directory; only then are they put back.
    platform::blockOn(MediaCache::manager()->flush());
    MediaCache::setRootsForTesting({}, {});
    E2ePrivateFiles::setRootForTesting({});
  }
  // The server knows a blob by the last part of its URL: everything after the final slash.
  json stored(const std::string& url) {
    return server_->call("GET", "/api/dev/media-sha256/" + url.substr(url.rfind('/') + 1));
  }
  // Fetches the bytes as the server holds them, past the media cache, which would hand back the
  // decrypted picture.
  std::string rawBlob(const std::string& url) {
    platform::http::RequestOptions raw;
    raw.responseType = platform::http::ResponseType::bytes;
    return platform::blockOn(api_->http().get(url, raw)).body;
  }

  testsupport::TempDir dir_;
  std::shared_ptr<ApiClient> api_;
};

TEST_F(ChatImageUploadTest, AnEncryptedPictureAndItsHqCopyArePreparedSealedAndOpenAgain) {
  const fs::path shot = dir_.path() / "shot.png";
  {
    // Exactly twice 1280 x 960 on each side, so the scaled picture and the full-size copy can be
    // told apart by their dimensions alone. A new pixbuf's memory is not cleared, hence the fill.
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 2560, 1920);
    gdk_pixbuf_fill(pb, 0x3366CCFF);
    ASSERT_TRUE(gdk_pixbuf_save(pb, shot.c_str(), "png", nullptr, nullptr));
    g_object_unref(pb);
  }
  std::vector<std::pair<MediaUploadPhase, double>> progress;
  auto onProgress = [&](MediaUploadPhase phase, double f, std::optional<std::int64_t>) { progress.emplace_back(phase, f); };
  // No name is passed, so the one in the result has to come from the path: "shot.png". That name
  // stays as it was although the bytes sent are a JPEG, and it appears only in the returned JSON,
  // not in what the server stores.
  const json media = platform::blockOn(
      uploadChatImageMedia(true, std::nullopt, MediaService(api_), onProgress, shot.string(), {}, /*hq*/ true));

  EXPECT_EQ(media["encryptedFile"], true);
  EXPECT_EQ(media["fileKey"].get<std::string>().size(), 44u);
  EXPECT_EQ(media["fileNonce"].get<std::string>().size(), 16u);
  EXPECT_NE(media["hqFileKey"], media["fileKey"]);
  EXPECT_EQ(media["name"], "shot.png");
  EXPECT_EQ(media["mimeType"], "image/jpeg") << "the prepared picture is a JPEG";
  EXPECT_EQ(media["hqMimeType"], "image/jpeg");
  EXPECT_EQ(media["width"], 1280);
  EXPECT_EQ(media["height"], 960);
  EXPECT_EQ(media["quality"], "hq");

  // The server holds two opaque blobs under names and a type that say nothing.
  const json main = stored(media["url"]), hq = stored(media["hqUrl"]);
  EXPECT_EQ(main["name"], "image.enc");
  EXPECT_EQ(hq["name"], "image_hq.enc");
  EXPECT_EQ(main["contentType"], "application/octet-stream");
  EXPECT_EQ(hq["contentType"], "application/octet-stream");
  EXPECT_TRUE(hq["preserveOriginal"].get<bool>());
  for (const auto& url : {media["url"].get<std::string>(), media["hqUrl"].get<std::string>()}) {
    const std::string blob = rawBlob(url);
    // A JPEG begins with these three bytes and often carries "JFIF" shortly after; finding either
    // would mean the picture was uploaded unencrypted.
    EXPECT_NE(blob.substr(0, 3), "\xFF\xD8\xFF") << url;
    EXPECT_EQ(blob.find("JFIF"), std::string::npos) << url;
  }
  // "hqSize" is the picture's, not its blob's.
  EXPECT_EQ(media["hqSize"].get<std::int64_t>() + 16, hq["size"].get<std::int64_t>());

  // The way back starts from the JSON alone, as a receiver's would: URLs, keys and nonces must all
  // be in it for the cache to fetch and open either copy.
  const MediaInfo info = MediaInfo::fromJson(media);
  const fs::path view = platform::blockOn(MediaCache::getForMedia(api_, info));
  EXPECT_EQ(pictureSize(view), std::make_pair(1280, 960));
  const fs::path hqView = platform::blockOn(MediaCache::getForMedia(api_, info, MediaFetchOptions{.preferHq = true}));
  EXPECT_EQ(pictureSize(hqView), std::make_pair(2560, 1920));
  EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(hqView)), media["hqSize"].get<std::int64_t>());

  // Preparation reports 0.05, 0.42 and 0.55 before the service starts its own steps.
  std::vector<double> prep;
  // Other phases are dropped and the order is kept. The fourth value is 0.0 because the service
  // begins its own count again under the same phase, so the fraction does not only rise. The size
  // is asserted first since the lines below index up to 3.
  for (const auto& [phase, f] : progress)
    if (phase == MediaUploadPhase::preparing) prep.push_back(f);
  ASSERT_GE(prep.size(), 4u);
  EXPECT_DOUBLE_EQ(prep[0], 0.05);
  EXPECT_DOUBLE_EQ(prep[1], 0.42);
  EXPECT_DOUBLE_EQ(prep[2], 0.55);
  EXPECT_DOUBLE_EQ(prep[3], 0.0);
  // Every temporary (prepared JPEGs, encrypted blobs) is gone; the private folder keeps the views only.
  for (const auto& e : fs::directory_iterator(E2ePrivateFiles::dir()))
    EXPECT_EQ(e.path().filename().string().rfind("dec_", 0), 0u) << "left behind: " << e.path();
}

TEST_F(ChatImageUploadTest, APictureThatDoesNotDecodeIsNotSentEncrypted) {
  const fs::path broken = dir_.path() / "broken.png";
  // The name and the first bytes suggest a PNG, but there is no picture to decode, so the
  // preparation itself has to notice.
  testsupport::writeFile(broken, "\x89PNG but nothing after it");
  // Empties the server's request log, so the uploads looked for at the end can only come from this
  // attempt.
  server_->call("POST", "/api/dev/reset-log");
  try {
    platform::blockOn(uploadChatImageMedia(true, std::string("x.png"), MediaService(api_),
                                           [](MediaUploadPhase, double, std::optional<std::int64_t>) {}, broken.string(),
                                           {}, false));
    // Reached only if nothing was thrown. It records the failure without throwing, so the handler
    // below does not run for it.
    ADD_FAILURE() << "sent";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Could not prepare this image for encrypted send");
  }
  // The refusal must come before any transfer: not one request may go to the upload path. Other
  // requests are allowed, so only paths with that prefix count.
  const json log = server_->call("GET", "/api/dev/requests");
  for (const auto& r : log["requests"])
    EXPECT_NE(r["path"].get<std::string>().rfind("/api/media/upload", 0), 0u);
}

}  // namespace
}  // namespace vantrel
