// Saving attachments and albums from the development server into the user's folders and a
// picked folder: names, free names, the honest count, and the toasts.
#include "application/services/media/saving/media_saver.h"

#include <gtest/gtest.h>

#include "application/core/transport/api_client.h"
#include "application/e2e/crypto/e2e_crypto.h"
#include "application/services/media/cache/media_cache.h"
#include "platform/async/async.h"
#include "support/devserver_fixture.h"
#include "tests/support/test_env.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Saves files served by the development server into a temporary home and a picked folder, then
// compares folder contents, returned counts and toasts. The fixture's context stands in for the
// user interface: it records toasts and answers the folder question without a dialog, or cancels
// it when cancelPick_ is set. Each test drives the saver's tasks to their end with blockOn, so the
// files and toasts are complete when they are checked. Cache roots are redirected before a test
// and put back after it.
class MediaSaverTest : public testsupport::WithDevServer<::testing::Test> {
 protected:
  using Base = testsupport::WithDevServer<::testing::Test>;
  static void SetUpTestSuite() {
    Base::SetUpTestSuite();
    // The address is known only once the server runs, so the base setup has to come first.
    g_setenv("VANTREL_ALBUM_SERVICE_URL", server_->url().c_str(), TRUE);
  }
  static void TearDownTestSuite() {
    g_unsetenv("VANTREL_ALBUM_SERVICE_URL");
    Base::TearDownTestSuite();
  }
  void SetUp() override {
    MediaCache::setRootsForTesting(dir_.path() / "support", dir_.path() / "cache");
    GalleryAlbumClient::setCacheRootForTesting(dir_.path() / "albums");
    // Pictures is the only library folder made. Video, audio and other files therefore have
    // nowhere to go and lead to the folder question.
    fs::create_directories(home_.home() / "Pictures");
    fs::create_directories(picked_);
    api_ = server_->signedInClient();
    context_.toast = [this](const std::string& kind, const std::string& text) { toasts_.push_back(kind + ": " + text); };
    context_.hideToast = [] {};
    // A coroutine lambda keeps its captures in the lambda object, not in the coroutine frame, so
    // the lambda must outlive each task it starts.
    context_.pickFolder = [this]() -> platform::Task<std::optional<std::string>> {
      ++picks_;
      if (cancelPick_) co_return std::nullopt;
      co_return picked_.string();
    };
  }
  void TearDown() override {
    // Waited for while the roots still point at the test's folders; putting them back first could
    // let the flush meet the real ones.
    platform::blockOn(MediaCache::manager()->flush());
    MediaCache::setRootsForTesting({}, {});
    GalleryAlbumClient::setCacheRootForTesting({});
  }
  MediaInfo seeded(std::size_t size, std::optional<std::string> name, std::optional<std::string> mime) {
    MediaInfo m;
    // The server makes up a file of this size and answers with its URL.
    m.url = server_->call("POST", "/api/dev/media-file", {{"size", size}})["url"];
    m.name = std::move(name);
    m.mimeType = std::move(mime);
    return m;
  }
  std::vector<std::string> filesIn(const fs::path& d) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(d)) out.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(out.begin(), out.end());
    return out;
  }

  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  // Built from dir_, so it must be declared after it: members are initialised in declaration
  // order.
  fs::path picked_ = dir_.path() / "picked";
  std::shared_ptr<ApiClient> api_;
  MediaSaveContext context_;
  std::vector<std::string> toasts_;
  int picks_ = 0;
  bool cancelPick_ = false;
};

TEST_F(MediaSaverTest, OneAttachmentGoesToItsLibraryFolderUnderAFreeName) {
  const auto photo = seeded(300, "photo", "image/jpeg");
  platform::blockOn(saveMediaToDevice(context_, api_, photo, "image"));
  // The same attachment again must not overwrite the first copy; it becomes photo_1.jpg.
  platform::blockOn(saveMediaToDevice(context_, api_, photo, "image"));
  const fs::path pictures = home_.home() / "Pictures";
  EXPECT_EQ(filesIn(pictures), (std::vector<std::string>{"photo.jpg", "photo_1.jpg"}));
  EXPECT_EQ(fs::file_size(pictures / "photo_1.jpg"), 300u);
  EXPECT_EQ(toasts_, (std::vector<std::string>{"info: Preparing file...", "success: Saved to " + (pictures / "photo.jpg").string(),
                                               "info: Preparing file...", "success: Saved to " + (pictures / "photo_1.jpg").string()}));

  // No music folder: the picked one.
  toasts_.clear();
  platform::blockOn(saveMediaToDevice(context_, api_, seeded(50, "song", "audio/mpeg"), "audio"));
  EXPECT_EQ(picks_, 1);
  EXPECT_EQ(filesIn(picked_), std::vector<std::string>{"song.m4a"});
  // A broken link is reported, not passed on.
  toasts_.clear();
  MediaInfo gone;
  // The server has no such file. The failure must end as a toast, since an exception leaving
  // blockOn would fail the test.
  gone.url = "/api/media/file/nothing";
  platform::blockOn(saveMediaToDevice(context_, api_, gone, "image"));
  EXPECT_EQ(toasts_.back(), "error: Could not save the file");
}

TEST_F(MediaSaverTest, ASelectionCountsWhatWasCopied) {
  std::vector<MediaSelectionItem> items = {{seeded(10, "a.jpg", "image/jpeg"), "image"},
                                           {seeded(20, "b", "application/pdf"), "file"},
                                           {seeded(30, "c", "audio/mp4a-latm"), "audio"}};
  // The picture goes to Pictures; the other two have no library folder and are set aside for the
  // picked one.
  EXPECT_EQ(platform::blockOn(saveMultipleMediaToDevice(context_, api_, items)), 3u);
  EXPECT_EQ(picks_, 1);  // one folder for all set-aside files
  EXPECT_EQ(filesIn(home_.home() / "Pictures"), std::vector<std::string>{"a.jpg"});
  EXPECT_EQ(filesIn(picked_), (std::vector<std::string>{"b.bin", "c.m4a"}));

  cancelPick_ = true;
  // Cancelling drops only the set-aside files; the picture is still saved and counted, so the
  // result is 1 of 3.
  EXPECT_EQ(platform::blockOn(saveMultipleMediaToDevice(context_, api_, items)), 1u);  // only the picture
  // One item alone whose folder choice is cancelled saved nothing, and says so.
  EXPECT_EQ(platform::blockOn(saveMultipleMediaToDevice(context_, api_, {items[1]})), 0u);
  cancelPick_ = false;
  EXPECT_EQ(platform::blockOn(saveMultipleMediaToDevice(context_, api_, {items[1]})), 1u);
  // An empty selection counts as 0.
  EXPECT_EQ(platform::blockOn(saveMultipleMediaToDevice(context_, api_, {})), 0u);
}

TEST_F(MediaSaverTest, AnAlbumIsDownloadedWholeBeforeAnyCopy) {
  // The album is created with this key, and the reference below carries the same one, so the saver
  // can open what it downloads.
  const std::string key = e2ecrypto::base64UrlEncode(e2ecrypto::randomBytes(32));
  // JSON cannot carry raw bytes, so member contents travel as base64.
  auto b64 = [](const std::string& s) { return e2ecrypto::base64Encode(e2ecrypto::Bytes(s.begin(), s.end())); };
  const auto res = server_->call("POST", "/api/dev/albums",
                                 {{"keyB64", key},
                                  {"members", {{{"kind", "image"}, {"name", " "}, {"dataB64", b64("pic")}},
                                               {{"kind", "video"}, {"name", "v.mp4"}, {"dataB64", b64("film")}}}}});
  GalleryAlbumRef ref;
  ref.albumId = res["albumId"];
  ref.token = res["token"];
  ref.keyB64 = key;
  EXPECT_EQ(platform::blockOn(saveGalleryAlbumToDevice(context_, ref)), 2u);
  // The first member's name is blank, so it is named after the album id and its index, 0. The
  // video keeps its own name and lands in the picked folder, as there is no video folder.
  EXPECT_EQ(filesIn(home_.home() / "Pictures"), std::vector<std::string>{"album_" + ref.albumId + "_0.jpg"});
  EXPECT_EQ(filesIn(picked_), std::vector<std::string>{"v.mp4"});
  EXPECT_EQ(toasts_.back(), "success: Saved 2 files");

  const auto broken = server_->call("POST", "/api/dev/albums",
                                    {{"keyB64", key},
                                     {"members", {{{"kind", "image"}, {"name", "ok.jpg"}, {"dataB64", b64("x")}},
                                                  {{"kind", "image"}, {"name", "bad.jpg"}, {"brokenBlob", true}}}}});
  // Only the id and token change; the second album uses the same key.
  ref.albumId = broken["albumId"];
  ref.token = broken["token"];
  // The first member is fine and only the second fails, yet the count is 0: copying starts after
  // every member has arrived.
  EXPECT_EQ(platform::blockOn(saveGalleryAlbumToDevice(context_, ref)), 0u);
  EXPECT_EQ(toasts_.back(), "error: Could not save the album");
  // The one file is the picture of the first album; a stray ok.jpg would make it two.
  EXPECT_EQ(filesIn(home_.home() / "Pictures").size(), 1u);  // nothing of the broken album
}

}  // namespace
}  // namespace vantrel
